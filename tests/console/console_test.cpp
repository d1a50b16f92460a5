#include "ConsoleBench.h"
#include "archive/Archive.h"
#include "text/Text.h"

namespace corvane::tests {

TEST(ArgumentWords, AreTakenOrRefused) {
    const auto wrong = split(
        ";frobnicate;update --frobnicate;update --file;update x;scan --yes;scan --file=x;update --yes=1;"
        "update --file a --online;update --file a --server h;update --server h --offline;"
        "update --online --offline --file a;update --offline --online;update --port ;update --port=;update "
        "--repeat;selftest --port COM1;update --report-with-image;"
        "check;check a b;images --online;ports --json -x",
        ';');
    for (const auto& words : wrong) {
        std::string problem;
        EXPECT_FALSE(parseArguments(!words.empty() ? split(words, ' ') : std::vector<std::string>(), problem)) << words;
        EXPECT_NE(problem, "");
    }
    std::string problem;
    const auto arguments = parseArguments({"update", "--file=a=b", "--port", "COM3", "--json"}, problem);
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments->file + *arguments->port, "a=bCOM3");
    EXPECT_TRUE(arguments->json && arguments->offLine == true && !arguments->yes);
    EXPECT_EQ(parseArguments({"update", "--server", "h"}, problem)->offLine, std::optional(false));
    EXPECT_EQ(parseArguments({"update"}, problem)->offLine, std::nullopt);
    EXPECT_EQ(parseArguments({"scan", "--help"}, problem)->command, Arguments::Command::help);
}

using Words = std::vector<std::string>;

TEST_F(ConsoleTest, KeepsACopyOfTheLog) {
    plug();
    const auto log = folder.folder.file("log.txt", "old text that is longer than nothing");
    EXPECT_EQ(update({"--yes", "--log", log}), 0);
    EXPECT_EQ(fakes::ScratchFolder::content(log), out.text);
    EXPECT_TRUE(out.text.starts_with("Open COM1 ... < OK\n   Scan by 19200,N,8,1\n[Local Site]\n")) << out.text;
    EXPECT_TRUE(settings.values.empty());
    for (const char* output : {"--log", "--record"}) EXPECT_EQ(update({"--yes", output, image()}), 2);
    EXPECT_EQ(err.text, "corvane-cli: The job record " + image() + " is the image.\n");
    EXPECT_EQ(fakes::ScratchFolder::content(folder.folder.at("local.hex")), fakes::kImage);
    EXPECT_EQ(devices[0]->log().erases, 1);
    EXPECT_EQ(update({"--yes", "--log", "/dev/full"}), 0);
    EXPECT_TRUE(says("The log file /dev/full is not complete"));
}

TEST_F(ConsoleTest, SavesAReportAndSaysWhatIsInIt) {
    plug();
    const auto path = folder.folder.at("run.corvane-report");
    for (const bool isWithImage : {false, true}) {
        std::vector<std::string> words = {"--yes", "--report", path};
        if (isWithImage) words.push_back("--report-with-image");
        EXPECT_EQ(update(words), 0);
        EXPECT_TRUE(says("In the report: No password is in it."));
        EXPECT_EQ(says("In the report: The file local.hex itself."), isWithImage);
        std::string why;
        const auto files = unpacked(readFile(path), why);
        ASSERT_TRUE(files) << why;
        EXPECT_EQ(files->back().name == "image.hex" && files->back().content == fakes::kImage, isWithImage);
    }
}

TEST_F(ConsoleTest, ADevicesVersionStaysInItsLineAndCommandsNoTerminal) {
    plug({.version = "V1\r\nUpdate Finish\r\n\x1b[2J\r\x81"});
    const auto log = folder.folder.at("log.txt");
    EXPECT_EQ(update({"--log", log}), 1);
    const std::string line = "\nDevice F/W: V1  Update Finish   [2J  \n";
    EXPECT_TRUE(prints(line)) << out.text;
    EXPECT_NE(fakes::ScratchFolder::content(log).find(line), std::string::npos);
}

TEST_F(ConsoleTest, WritesOneJsonObjectALine) {
    plug({.version = "TARN-R200 \"\\\t\xE9\x1b"});
    EXPECT_EQ(update({"--yes", "--json"}), 0);
    EXPECT_TRUE(out.text.starts_with(
        "{\"event\":\"clear\"}\n{\"event\":\"clear\"}\n{\"event\":\"log\",\"text\":\"Open COM1 ...\"}\n"
        "{\"event\":\"log\",\"text\":\" < OK\\n\"}\n{\"event\":\"log\",\"text\":\"   Scan"));
    EXPECT_TRUE(prints("Device F/W: TARN-R200 \\\"\\\\\\u0009\xC3\xA9\\u001B\\n\\n\"}"));
    EXPECT_TRUE(
        prints("{\"event\":\"progress\",\"value\":76,\"maximum\":119}\n{\"event\":\"log\",\"text\":\" < OK\\n\"}"));
    EXPECT_TRUE(prints(
        "{\"event\":\"verdict\",\"kind\":\"updated\",\"headline\":\"The device is updated.\",\"facts\":[\"COM1: "));
    EXPECT_TRUE(out.text.ends_with("\"steps\":[],\"safeToUnplug\":true}\n{\"event\":\"result\",\"code\":0}\n"));
    EXPECT_EQ(run({"update", "--file", folder.folder.at("none"), "--json"}), 1);
    EXPECT_EQ(out.text, "{\"event\":\"result\",\"code\":1}\n");
}

TEST_F(ConsoleTest, GoesOnWithTheNextDeviceUntilItIsInterrupted) {
    plug();
    const auto unplug = [this] { serial.map.entries.clear(), devices.back()->unplug(); };
    err.onWrite = [&, said = std::size_t(0)]() mutable {
        const auto news = err.text.substr(std::exchange(said, err.text.size()));
        const auto takenOff = news.find("Take the device off") != std::string::npos;
        if (takenOff) runtime.at(runtime.ms() + 3000, unplug);
        if (takenOff && devices.size() == 1) runtime.at(runtime.ms() + 9000, [this] { plug(); });
        if (news.find("Waiting") != std::string::npos && devices.size() == 2) interrupt();
    };
    EXPECT_EQ(update({"--yes", "--repeat", "--json"}), 0);
    EXPECT_TRUE(err.text.ends_with("Devices updated: 2.\n")) << err.text;
    EXPECT_TRUE(
        prints("\"safeToUnplug\":true}\n{\"event\":\"waiting\",\"for\":\"removal\"}\n"
               "{\"event\":\"waiting\",\"for\":\"device\"}\n{\"event\":\"clear\"}\n"))
        << out.text;
    EXPECT_TRUE(out.text.ends_with("\"for\":\"device\"}\n{\"event\":\"result\",\"code\":0}\n")) << out.text;
    EXPECT_EQ(devices.back()->log().erases, 1);
}

TEST_F(ConsoleTest, AsksOnATerminalOnly) {
    plug();
    inspector.probed.insert("/dev/ttyS1");
    EXPECT_EQ(update({}), 1);
    EXPECT_TRUE(err.text.starts_with("corvane-cli: ModemManager may be talking to COM1 (/dev/ttyS1)."));
    EXPECT_TRUE(says("--yes"));
    terminal.there = true;
    for (const auto& [typed, code] : {std::pair("", 1), {"yes please", 1}, {" YES ", 0}, {"y", 0}, {"ok", 0}}) {
        terminal.lines = {typed};
        EXPECT_EQ(update({}), code) << typed;
        EXPECT_TRUE(says("Do you want to UPDATE firmware to \"TARN-R200\"?\nWarning:"));
    }
    EXPECT_EQ(update({}), 1) << "the end of the input";
}

TEST_F(ConsoleTest, InstallsAnUnsoundImageOnlyForWhoeverHasSeenWhatIsWrong) {
    const std::tuple<Words, std::deque<std::string>, int, const char*> cases[] = {
        // with what is typed, if somebody is
        {{"--yes"}, {}, 1, "Nobody is there to answer the question; --accept-unsound"},
        {{"--yes"}, {""}, 1, "the file has no end record"},
        {{"--yes"}, {"y"}, 0, "the file has no end record"},
        {{"--yes", "--accept-unsound"}, {}, 0, "Yes, as --accept-unsound says."},
        {{"--accept-unsound"}, {}, 1, "Nobody is there to answer the question; --yes"},
    };
    auto& device = plug();
    const auto cut = image("[INFO]\nPGM=TARN\n:0400000001020304F2\n");
    for (const auto& [more, typed, code, said] : cases) {
        terminal.there = !typed.empty();
        terminal.lines = typed;
        Words words = {"update", "--file", cut};
        words.insert(words.end(), more.begin(), more.end());
        const auto erases = device.log().erases;
        EXPECT_EQ(run(words), code);
        EXPECT_TRUE(says(said)) << err.text;
        EXPECT_EQ(device.log().erases - erases, code == 0);
    }
}

TEST_F(ConsoleTest, TakesTheDevicesPasswordFromWhereItIsGiven) {
    plug({.password = "s\xE9same"});
    devicePassword = "s\xC3\xA9same";
    EXPECT_EQ(update(), 0);
    devicePassword = "wrong";
    terminal.there = true;
    terminal.lines = {"", "s\xC3\xA9same"};  // Enter alone offers the default once more
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(terminal.echoes, (std::vector<bool>{false, false}));
    EXPECT_TRUE(says("Password: Please type in password: [quill] "));
}

TEST_F(ConsoleTest, KeepsToOnePort) {
    plug({.kind = models::Kind::silent}, 1);
    plug({}, 2);
    EXPECT_EQ(update({"--yes", "--port", "com2"}), 0);
    EXPECT_EQ(devices[0]->log().bytesHeard, 0U);
}

TEST_F(ConsoleTest, IsCancelledBySignalsUntilTheImageIsThere) {
    auto& device = plug();
    when("Programming...", [this] { runtime.at(runtime.ms() + 1, [this] { interrupt(); }); });
    EXPECT_EQ(update(), 0);
    EXPECT_TRUE(
        err.text.starts_with("corvane-cli: The device is being programmed and cannot be left like this; the "
                             "run goes on to its end.\n"));
    out.onWrite = nullptr;
    // The question about an unsound image comes when the image is there, but nothing has been done with it yet.
    terminal.there = true;
    for (const std::size_t left : {2U, 1U}) {
        terminal.lines = {"yes", "yes"};
        terminal.onRead = [this, left] {
            if (terminal.lines.size() == left) interrupt();
        };
        EXPECT_EQ(run({"update", "--file", image("[INFO]\nPGM=TARN\n:0400000001020304F2\n")}), 1);
        EXPECT_FALSE(says("being programmed"));
    }
    EXPECT_EQ(device.log().switches, 1);  // by the run before
}

struct OnlineCommand : ConsoleTest {
    OnlineCommand() {
        plug();
        serve("", "listing");
        serve("/f/a.hex", fakes::kImage);
        offer(
            "[PGM_A]\nPRODUCT=TARN\nVERSION=V9\nDESC=\nFILE=/f/a.hex\n[PGM_Z]\nPRODUCT=ZETA\nVERSION=V1\nDESC=\nFILE=/"
            "f/a.hex\n");
        ftpPassword = "secret";
    }

    void serve(const std::string& path, const std::string& content) {
        reader.answers["ftp://upd:secret@host" + path].content = content;
    }
    void offer(const std::string& inf) { serve("/firmware/firmware.inf", inf); }

    int updateFrom(std::vector<std::string> more) {
        std::vector<std::string> words = {"update", "--server", "host", "--user", "upd", "--yes"};
        words.insert(words.end(), more.begin(), more.end());
        return run(words);
    }
};

TEST_F(OnlineCommand, TakesTheImageThatIsClearlyTheOne) {
    EXPECT_EQ(updateFrom({}), 0);
    EXPECT_EQ(updateFrom({"--select", "pgm_a"}), 0);
    EXPECT_EQ(updateFrom({"--select", "PGM_Z"}), 1);  // not offered to this device
    EXPECT_TRUE(prints("Cancel Update!!!\n"));
    EXPECT_TRUE(says("no image \"PGM_Z\""));
    EXPECT_EQ(updateFrom({"--select", "PGM_Z", "--force"}), 0);
    settings.values["Corvane/Query/LastROM"] = "PGM_Z";
    EXPECT_EQ(updateFrom({"--force"}), 1);  // remembered, but marked as made for another product
    EXPECT_TRUE(says("--select"));
    EXPECT_EQ(settings.values["Corvane/Query/LastROM"], "PGM_Z");
    offer("[Corvane]\nVersion=Z\n[PGM_Z]\nPRODUCT=ZETA\nVERSION=V1\nDESC=\nFILE=/f/a.hex\n");
    serve("/firmware/utility/corvane.exe", "program");
    EXPECT_EQ(updateFrom({"--force"}), 0);
    EXPECT_TRUE(launcher.started.empty()) << "a newer program is installed when that is asked for";
}

TEST_F(OnlineCommand, ListsImages) {
    settings.values = {{"Corvane/FTP/Server", "host"}, {"Corvane/FTP/UserName", "upd"}};
    EXPECT_EQ(run({"images"}), 0);
    EXPECT_EQ(out.text, "PGM_A\tTARN\tV9\t/f/a.hex\nPGM_Z\tZETA\tV1\t/f/a.hex\n");
    EXPECT_EQ(err.text, "Login Server... < OK\nDownloading File... < OK\n");
    EXPECT_EQ(run({"images", "--offline", "--json"}), 1);
    EXPECT_EQ(out.text, "{\"images\":[]}\n");
    write("Download/a.hex", fakes::kImage);
    EXPECT_EQ(run({"images", "--offline", "--json"}), 0);
    EXPECT_TRUE(prints("{\"images\":[{\"section\":\"PGM_A\",\"product\":\"TARN\",\"version\":\"V9\",\"description\":"));
    ftpPassword = "wrong";
    EXPECT_EQ(run({"images"}), 4);
}

TEST_F(OnlineCommand, CancelsListsAndChecks) {
    settings.values = {{"Corvane/FTP/Server", "host"}, {"Corvane/FTP/UserName", "upd"}};
    for (const auto& [path, words] :
         {std::pair("/f/a.hex", Words{"check-site", "ftp://upd@host"}), {"/firmware/firmware.inf", {"images"}}}) {
        reader.answers[std::string("ftp://upd:secret@host") + path].ends = false;
        runtime.at(runtime.ms() + 5000, [this] { interrupt(); });
        EXPECT_EQ(run(words), 1) << path;
        EXPECT_EQ(out.text, "");
    }
}

TEST_F(ConsoleTest, ScansAndListsPorts) {
    plug({.version = "TARN-R200\nV5.1R23"}, 2);
    serial.list(17);
    const std::pair<Words, std::string> cases[] = {
        {{"scan"}, "COM2\tTARN-R200 V5.1R23\n"},
        {{"scan", "--json"},
         "{\"port\":\"COM2\",\"settings\":\"19200,N,8,1\",\"version\":\"TARN-R200\\nV5.1R23\",\"bootLoader\":false}\n"},
        {{"ports"}, "COM2\tttyS2\t\nCOM17\tttyS17\tnot scanned\n"},
        {{"ports", "--json"},
         "{\"ports\":[{\"name\":\"COM2\",\"device\":\"ttyS2\",\"description\":\"\",\"scanned\":true,\"problem\":\"\"},"
         "{\"name\":\"COM17\",\"device\":\"ttyS17\",\"description\":\"\",\"scanned\":false,\"problem\":\"\"}]}\n"},
    };
    for (const auto& [words, printed] : cases) {
        EXPECT_EQ(run(words), 0);
        EXPECT_EQ(out.text, printed);
        EXPECT_EQ(says("Open COM2 ... < OK\n   Scan by 19200,N,8,1\n"), words[0] == "scan");
        EXPECT_FALSE(serial.control.PortOpen());
    }
    serial.map.entries.clear();
    serial.map.faults = {"line 3: no port"};
    EXPECT_EQ(run({"scan"}), 3);
    EXPECT_EQ(run({"ports"}), 0);
    EXPECT_EQ(err.text,
              "corvane-cli: line 3: no port\ncorvane-cli: There is no port.\ncorvane-cli: There are no HID readers: " +
                  platform().hidLibrary + ": cannot open shared object file\n");
}

/// Gives back what it hears, but for what it swallows.
struct LoopbackPlug : models::Peer {
    bool isPlugged() const override { return true; }
    void hear(models::Micros now, const Bytes& bytes, std::uint32_t rate) override {
        if (rate == swallowsAt) return;
        said.insert(said.end(), bytes.begin(), bytes.end());
        at = now + 16000;
    }
    std::optional<models::Micros> nextAt() const override { return said.empty() ? std::nullopt : std::optional(at); }
    Bytes speak(models::Micros now) override { return now < at ? Bytes() : std::exchange(said, {}); }

    std::uint32_t swallowsAt = 0;
    Bytes said;
    models::Micros at = 0;
};

TEST_F(ConsoleTest, TriesOutAnAdapterThatIsWiredToItself) {
    LoopbackPlug plug;
    serial.plug(1, plug);
    EXPECT_EQ(run({"selftest", "--port", "COM1", "--loopback"}), 0);
    EXPECT_TRUE(prints("115200,E,8,1\tright\t")) << out.text;
    EXPECT_TRUE(prints("a lone byte comes 16.0 ms late\n")) << out.text;
    EXPECT_TRUE(says("DTR does not reach DSR") && says("Every byte came back right at every setting."));
    plug.swallowsAt = 57600;
    EXPECT_EQ(run({"selftest", "--port", "COM1", "--loopback", "--json"}), 1);
    EXPECT_TRUE(prints("{\"settings\":\"57600,N,8,1\",\"outcome\":\"0 of 256 bytes came back\",\"sent\":256,"));
    EXPECT_TRUE(out.text.starts_with("{\"right\":false,\"rtsReachesCts\":"));
    for (const char* other : {"COM2", "HID1"}) EXPECT_EQ(run({"selftest", "--port", other, "--loopback"}), 3);
    EXPECT_TRUE(says("HID1 is no serial port."));
}

TEST_F(ConsoleTest, ListsLeftDevicesAndForgetsThem) {
    using Firmware = InterruptedRun::Firmware;
    EXPECT_EQ(run({"lost"}), 0);
    EXPECT_EQ(out.text + err.text, "corvane-cli: No device was left in its boot loader.\n");
    for (const InterruptedRun& left : {InterruptedRun{"t1", "COM1", "a\tb", "/x.hex", "R 7"},
                                       InterruptedRun{"t2", "COM2", "c", "/y.hex", "", Firmware::old}}) {
        RunJournal earlier(folder, files, processes);
        EXPECT_EQ(earlier.begin(left, false) + earlier.leave(), "");
    }
    EXPECT_EQ(run({"lost"}), 0);
    EXPECT_EQ(out.text, "COM1\tt1\ta b\tnone\t/x.hex\tR 7\nCOM2\tt2\tc\told\t/y.hex\t\n");
    EXPECT_TRUE(says("A device was left in its boot loader at t1: COM1, a\tb (R 7)."));
    EXPECT_EQ(run({"forget", "COM3"}), 1);
    EXPECT_EQ(err.text, "corvane-cli: No device was left at COM3.\n");
    files.failure = "no room";
    EXPECT_EQ(run({"forget", "COM2"}), 4);
    EXPECT_TRUE(says("interrupted-runs could not be written: no room."));
    files.failure.clear();
    EXPECT_EQ(run({"forget", "com2", "--json"}), 0);
    EXPECT_EQ(out.text,
              "{\"lost\":[{\"port\":\"COM2\",\"time\":\"t2\",\"device\":\"c\",\"firmware\":\"old\","
              "\"image\":\"/y.hex\",\"place\":\"\"}]}\n");
    EXPECT_EQ(run({"forget", "all"}) + run({"lost", "--json"}), 0);
    EXPECT_EQ(out.text, "{\"lost\":[]}\n");
}

TEST_F(ConsoleTest, ChecksImagesAndSites) {
    EXPECT_EQ(run({"check", image()}), 0);
    EXPECT_EQ(out.text,
              "0x00000 to 0x00003, 4 bytes\n0x00010 to 0x00013, 4 bytes\n0x00020 to 0x00023, 4 bytes\n4 records, 12 "
              "bytes of data\n");
    EXPECT_EQ(run({"check", image("junk\n"), "--json"}), 1);
    EXPECT_EQ(out.text,
              "{\"records\":0,\"bytes\":0,\"segments\":[],\"findings\":[{\"line\":0,\"text\":\"holds no data\"},"
              "{\"line\":0,\"text\":\"has no end record\"}]}\n");
    EXPECT_EQ(run({"check", folder.folder.at("none")}), 1);
    EXPECT_EQ(run({"check-site", folder.path()}), 4);
    const std::string section = "[PGM_A]\nPRODUCT=P\nVERSION=V1\nDESC=\nFILE=";
    write("firmware/firmware.inf", section + "/../local.hex\n");
    EXPECT_EQ(run({"check-site", folder.path()}), 1);
    EXPECT_EQ(out.text, "offered: PGM_A - P, V1, /../local.hex\n[PGM_A] FILE \"/../local.hex\" is not on the site\n");
    write("firmware/firmware.inf", section + "/a.hex\n");
    write("a.hex", fakes::kImage);
    EXPECT_EQ(run({"check-site", folder.path(), "--write-sha256"}), 0);
    EXPECT_EQ(fakes::ScratchFolder::content(folder.folder.at("firmware/firmware.inf")),
              section + "/a.hex\nSHA256=" + digest.sha256(fakes::kImage) + "\n");
    reader.answers["ftp://u:@host:21"].content = "listing";
    reader.answers["ftp://u:@host:21/sub/a b/firmware/firmware.inf"].content = section + "a.hex\n";
    reader.answers["ftp://u:@host:21/sub/a b/a.hex"].content = fakes::kImage;
    EXPECT_EQ(run({"check-site", "ftp://u@host:21/sub/a%20b/", "--json"}), 0);
    EXPECT_EQ(out.text,
              "{\"offered\":[{\"section\":\"PGM_A\",\"product\":\"P\",\"version\":\"V1\",\"file\":\"a.hex\"}],"
              "\"findings\":[]}\n");
    EXPECT_EQ(run({"check-site", "ftp://u@host:21/else"}), 4);
    EXPECT_TRUE(says("The site could not be read: the transfer broke off: the server did not answer with data."));
    EXPECT_FALSE(std::filesystem::exists(folder.data.at("private"))) << "what was fetched is gone";
    folder.hasNoRoom = true;
    EXPECT_EQ(run({"check-site", "ftp://u@host:21/sub/a%20b"}), 4);
    EXPECT_TRUE(says("No folder for what is fetched can be made in " + folder.dataPath() + "."));
    for (const char* typed : {"ftp://u:p@host", "ftp://u:21/w@host", "ftp://u:p@x/y@host"}) {
        EXPECT_EQ(run({"check-site", typed}), 2) << typed;
    }
    EXPECT_EQ(run({"check-site", "ftp://u@host/", "--write-sha256"}), 2);
}

TEST_F(ConsoleTest, KeepsATerminalSafeFromWhatDevicesSay) {
    plug({.version = "TARN-R200 \x1b[2J\x9d"});
    out.terminal = err.terminal = terminal.there = true;
    write("firmware/firmware.inf", "[PGM_A]\nPRODUCT=TARN\x1b]0;\nVERSION=V1\nDESC=\x1b[2J\nFILE=/a.hex\n");
    write("firmware.inf", "[PGM_A]\nPRODUCT=TARN\nVERSION=V1\x1b\nDESC=\x1b[2J\nFILE=/a.hex\n");
    write("Download/a.hex", fakes::kImage);
    const Words commands[] = {{"update", "--offline"},
                              {"scan"},
                              {"images", "--offline"},
                              {"check-site", folder.path()},
                              {"update", "--file", image(), "--yes"}};
    for (const auto& words : commands) {
        terminal.lines = {"n"};
        run(words);
        auto all = out.text + err.text;
        for (const char* own : {"\0337", "\0338", "\033[K"}) all = replaceAll(all, own, "");
        EXPECT_EQ(all.find_first_of("\x1b\x7f"), std::string::npos) << words[0] << all;
        EXPECT_EQ(all.find("\xc2\x9d"), std::string::npos) << words[0];
    }
    EXPECT_TRUE(prints("Device F/W: TARN-R200  [2J \n"));
    EXPECT_TRUE(says("\0337 63 %\033[K\0338\033[K"));
}

}  // namespace corvane::tests
