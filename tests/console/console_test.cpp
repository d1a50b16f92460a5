#include "ConsoleBench.h"
#include "console/SiteAddress.h"
#include "text/Text.h"

namespace corvane {
namespace {

TEST(ArgumentWords, AreTakenOrRefused) {
    const std::vector<std::vector<std::string>> wrong = {{},
                                                         {"frobnicate"},
                                                         {"update", "--frobnicate"},
                                                         {"update", "--file"},
                                                         {"update", "x"},
                                                         {"scan", "--yes"},
                                                         {"scan", "--file=x"},
                                                         {"update", "--yes=1"},
                                                         {"update", "--file", "a", "--online"},
                                                         {"update", "--file", "a", "--server", "h"},
                                                         {"update", "--server", "h", "--offline"},
                                                         {"update", "--online", "--offline", "--file", "a"},
                                                         {"update", "--offline", "--online"},
                                                         {"update", "--port", ""},
                                                         {"update", "--port="},
                                                         {"check"},
                                                         {"check", "a", "b"},
                                                         {"images", "--online"},
                                                         {"ports", "--json", "-x"}};
    for (const auto& words : wrong) {
        std::string problem;
        EXPECT_FALSE(parseArguments(words, problem)) << ::testing::PrintToString(words);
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

TEST(SiteAddresses, AreTakenApart) {
    const auto address = parseSiteAddress("FTP://a@b@host:2121/x");
    ASSERT_TRUE(address);
    EXPECT_EQ(*address->user + " " + address->server, "a@b host:2121");
    EXPECT_FALSE(address->hasPassword);
    EXPECT_TRUE(parseSiteAddress("ftp://u:p@h")->hasPassword);
    EXPECT_FALSE(parseSiteAddress("/srv/ftp"));
}

TEST(ExitStatus, TellsHowARunEnded) {
    struct Case {
        RunEnd end;
        int code, cancelled;
    };
    const Case cases[] = {
        {RunEnd::updated, 0, 0},           {RunEnd::declined, 1, 1},
        {RunEnd::nothingSuitable, 1, 1},   {RunEnd::nothingListed, 1, 1},
        {RunEnd::handedOver, 1, 1},        {RunEnd::noDevice, 3, 1},
        {RunEnd::loginFailed, 4, 1},       {RunEnd::informationMissing, 4, 1},
        {RunEnd::notDefined, 4, 1},        {RunEnd::imageMissing, 4, 1},
        {RunEnd::handOverFailed, 4, 1},    {RunEnd::noBootLoader, 5, 5},
        {RunEnd::programmingFailed, 5, 5}, {RunEnd::failed, 4, 1},
    };
    for (const auto& one : cases) {
        RunReport report;
        report.end = one.end;
        EXPECT_EQ(exitStatus(report), one.code) << static_cast<int>(one.end);
        report.cancelled = true;
        EXPECT_EQ(exitStatus(report), one.cancelled) << static_cast<int>(one.end);
    }
    RunReport half;
    half.wasSwitched = true;
    EXPECT_EQ(exitStatus(half), 5);
}

class UpdateCommand : public ConsoleTest {};

constexpr char kPlainLog[] =
    "Open COM1 ... < OK\n   Scan by 19200,N,8,1\n[Local Site]\nComm Port : COM1\nDevice F/W: TARN-R200 V5.1R23\n\n"
    "[FTP Site]\nProduct   : TARN-R200\nVersion   : V5.2R1\n\n[Update Information]\nTARN-R200 V5.2R1(2024/01/31)\n\n"
    "GoTo ISP Mode (TarnPlus Protocol)... < OK\n\n[ISP Mode]\nErase Firmware... < OK\nProgramming... < OK\nUpdate "
    "Finish\n";

TEST_F(UpdateCommand, PrintsTheLogAndKeepsACopy) {
    plug();
    const auto log = bench.folder.folder.file("log.txt", "old text that is longer than nothing");
    EXPECT_EQ(run({"update", "--file", image(), "--yes", "--log", log}), 0);
    EXPECT_EQ(out.text, kPlainLog);
    EXPECT_EQ(fakes::ScratchFolder::content(log), kPlainLog);
    EXPECT_EQ(
        err.text.substr(0, err.text.find("Image")),
        "corvane-cli: The device is updated.\ncorvane-cli: COM1: TARN-R200 V5.1R23 before the run.\ncorvane-cli: ");
    EXPECT_TRUE(bench.settings.values.empty());
    EXPECT_EQ(run({"update", "--file", image(), "--yes", "--log", bench.folder.path()}), 2);
    EXPECT_EQ(run({"update", "--file", image(), "--yes", "--log", image()}), 2);
    EXPECT_EQ(fakes::ScratchFolder::content(bench.folder.folder.at("local.hex")), kImage);
    EXPECT_EQ(devices[0]->log().erases, 1);
    EXPECT_EQ(run({"update", "--file", image(), "--yes", "--log", "/dev/full"}), 0);
    EXPECT_NE(err.text.find("The log file /dev/full is not complete"), std::string::npos);
}

TEST_F(UpdateCommand, WritesOneJsonObjectALine) {
    models::DeviceOptions options;
    options.version = "TARN-R200 \"\\\t\xE9\x1b";
    plug(options);
    const auto log = bench.folder.folder.at("log.txt");
    EXPECT_EQ(run({"update", "--file", image(), "--yes", "--json", "--log", log}), 0);
    EXPECT_EQ(out.text.substr(0, out.text.find("{\"event\":\"log\",\"text\":\"   Scan")),
              "{\"event\":\"clear\"}\n{\"event\":\"clear\"}\n{\"event\":\"log\",\"text\":\"Open COM1 ...\"}\n"
              "{\"event\":\"log\",\"text\":\" < OK\\n\"}\n");
    EXPECT_NE(out.text.find("Device F/W: TARN-R200 \\\"\\\\\\u0009\xC3\xA9\\u001B\\n\\n\"}"), std::string::npos);
    EXPECT_NE(out.text.find(
                  "{\"event\":\"progress\",\"value\":55,\"maximum\":99}\n{\"event\":\"log\",\"text\":\" < OK\\n\"}"),
              std::string::npos);
    EXPECT_EQ(out.text.substr(out.text.size() - 28), "{\"event\":\"result\",\"code\":0}\n");
    EXPECT_NE(fakes::ScratchFolder::content(log).find("Update Finish\n"), std::string::npos);
    EXPECT_EQ(run({"update", "--file", bench.folder.folder.at("none"), "--json"}), 1);
    EXPECT_EQ(out.text, "{\"event\":\"result\",\"code\":1}\n");
}

TEST_F(UpdateCommand, ProvesTheUpdateWhenAsked) {
    models::DeviceOptions options;
    options.nextVersion = "TARN-R200 V5.2R1";
    plug(options);
    EXPECT_EQ(run({"update", "--file", image(), "--yes", "--verify", "--json"}), 0);
    EXPECT_NE(
        out.text.find("{\"event\":\"verdict\",\"kind\":\"updated\",\"headline\":\"The device is updated.\",\"facts\":["
                      "\"COM1: TARN-R200 V5.1R23 before the run.\",\"Image: local.hex, TARN-R200 V5.2R1, 99 bytes, "),
        std::string::npos);
    EXPECT_NE(out.text.find("\"The device now answers with TARN-R200 V5.2R1.\""), std::string::npos);
    EXPECT_NE(out.text.find("\"steps\":[],\"safeToUnplug\":true}\n{\"event\":\"result\",\"code\":0}\n"),
              std::string::npos);
    EXPECT_FALSE(bench.serial.control.PortOpen());
}

TEST_F(UpdateCommand, SaysWhatKeepsAPortFromOpening) {
    plug();
    bench.serial.control.markForbidden(1);
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 3);
    EXPECT_NE(err.text.find("sudo chown olive"), std::string::npos);
    bench.inspector.probed.insert("/dev/ttyS1");
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 3);
    EXPECT_EQ(err.text.find("corvane-cli: ModemManager may be talking to COM1 (/dev/ttyS1)."), 0U);
}

TEST_F(UpdateCommand, AsksOnATerminalOnly) {
    plug();
    EXPECT_EQ(run({"update", "--file", image()}), 1);
    EXPECT_NE(out.text.find("\n\nCancel Update!!!\n"), std::string::npos);
    EXPECT_NE(err.text.find("--yes"), std::string::npos);
    terminal.there = true;
    struct Case {
        std::deque<std::string> typed;
        int code;
    };
    for (const auto& one : {Case{{"n"}, 1}, Case{{""}, 1}, Case{{}, 1}, Case{{"yes please"}, 1}, Case{{" YES "}, 0},
                            Case{{"y"}, 0}, Case{{"ok"}, 0}}) {
        terminal.lines = one.typed;
        EXPECT_EQ(run({"update", "--file", image()}), one.code);
        EXPECT_NE(err.text.find("Do you want to UPDATE firmware to \"TARN-R200\"?\nWarning:"), std::string::npos);
    }
}

TEST_F(UpdateCommand, TakesTheDevicesPasswordFromWhereItIsGiven) {
    models::DeviceOptions options;
    options.password = "s\xE9same";
    plug(options);
    devicePassword = "s\xC3\xA9same";
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 0);
    devicePassword = "wrong";
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 5);  // the second question has no answer
    EXPECT_NE(err.text.find("CORVANE_DEVICE_PASSWORD"), std::string::npos);
    terminal.there = true;
    terminal.lines = {"", "s\xC3\xA9same"};  // Enter alone offers the default once more
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 0);
    EXPECT_EQ(terminal.echoes, (std::vector<bool>{false, false}));
    EXPECT_NE(err.text.find("Password: Please type in password: [quill] "), std::string::npos);
}

TEST_F(UpdateCommand, KeepsToOnePort) {
    models::DeviceOptions silent;
    silent.kind = models::Kind::silent;
    plug(silent, 1);
    plug({}, 2);
    EXPECT_EQ(run({"update", "--file", image(), "--yes", "--port", "com2"}), 0);
    EXPECT_EQ(devices[0]->log().bytesHeard, 0U);
    EXPECT_EQ(run({"update", "--file", image(), "--yes", "--port", "COM9"}), 3);
    EXPECT_EQ(out.text, "Can not found any device on comm port!!\n");
    EXPECT_NE(err.text.find("no port COM9"), std::string::npos);
}

TEST_F(UpdateCommand, IsCancelledBySignalsUntilTheImageIsThere) {
    models::DeviceOptions silent;
    silent.kind = models::Kind::silent;
    plug(silent);
    bench.runtime.at(1000, [this] { interrupt(); });
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 1);
    EXPECT_EQ(out.text,
              "Open COM1 ... < OK\n   Scan by 19200,N,8,1, No Device!!\nCan not found any device on comm port!!\n");

    bench.serial.map.entries.clear();
    plug();
    out.onWrite = [this] {
        if (out.text.size() > 14 && out.text.substr(out.text.size() - 14) == "Programming...") interrupt();
    };
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 0);
    EXPECT_EQ(out.text, kPlainLog);
    const std::string tooLate =
        "corvane-cli: The device is being programmed and cannot be left like this; the run goes on to its end.";
    EXPECT_EQ(err.text.substr(0, err.text.find('\n')), tooLate);
    out.onWrite = [this] {
        if (out.text.size() > 14 && out.text.substr(out.text.size() - 14) == "Update Finish\n")
            bench.runtime.at(bench.runtime.ms() + 200, [this] { interrupt(); });
    };
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 0);
    EXPECT_EQ(err.text.substr(0, err.text.find('\n')), tooLate);
    out.onWrite = nullptr;

    terminal.there = true;
    terminal.lines = {"yes"};
    terminal.onRead = [this] { interrupt(); };
    EXPECT_EQ(run({"update", "--file", image()}), 1);
    EXPECT_NE(out.text.find("Cancel Update!!!\n"), std::string::npos);

    // The question about an unsound image comes when the image is there, but nothing has been done with it yet.
    terminal.lines = {"yes", "yes"};
    terminal.onRead = [this] {
        if (terminal.lines.size() == 1) interrupt();
    };
    EXPECT_EQ(run({"update", "--file", image("[INFO]\nPGM=TARN\n:0400000001020304F2\n")}), 1);
    EXPECT_EQ(err.text.find("being programmed"), std::string::npos);
    EXPECT_EQ(devices.back()->log().switches, 2);  // by the runs before
}

TEST_F(UpdateCommand, StopsAskingForTheNewVersionWhenASignalComes) {
    auto& device = plug();
    out.onWrite = [&] {
        if (out.text.size() > 14 && out.text.substr(out.text.size() - 14) == "Update Finish\n") {
            device.faults().add("deaf@01x*");
            bench.runtime.at(bench.runtime.ms() + 2000, [this] { interrupt(); });
        }
    };
    EXPECT_EQ(run({"update", "--file", image(), "--yes", "--verify"}), 0);
    EXPECT_NE(err.text.find("did not answer when it was asked"), std::string::npos);
    EXPECT_LT(bench.runtime.ms(), 8000);
}

class OnlineCommand : public ConsoleTest {
protected:
    OnlineCommand() {
        plug();
        serve("", "listing");
        serve("/f/a.hex", kImage);
        offer(
            "[PGM_A]\nPRODUCT=TARN\nVERSION=V9\nDESC=\nFILE=/f/a.hex\n[PGM_Z]\nPRODUCT=ZETA\nVERSION=V1\nDESC=\nFILE=/"
            "f/a.hex\n");
        ftpPassword = "secret";
    }

    void serve(const std::string& path, const std::string& content) {
        bench.reader.answers["ftp://upd:secret@host" + path].content = content;
    }
    void offer(const std::string& inf) { serve("/firmware/firmware.inf", inf); }

    int update(std::vector<std::string> more) {
        std::vector<std::string> words = {"update", "--server", "host", "--user", "upd", "--yes"};
        words.insert(words.end(), more.begin(), more.end());
        return run(words);
    }
};

TEST_F(OnlineCommand, TakesTheImageThatIsClearlyTheOne) {
    EXPECT_EQ(update({}), 0);
    EXPECT_EQ(update({"--select", "pgm_a"}), 0);
    EXPECT_EQ(update({"--select", "PGM_Z"}), 1);  // not offered to this device
    EXPECT_NE(out.text.find("Cancel Update!!!\n"), std::string::npos);
    EXPECT_NE(err.text.find("no image \"PGM_Z\""), std::string::npos);
    EXPECT_EQ(update({"--select", "PGM_Z", "--force"}), 0);
    bench.settings.values["Corvane/Query/LastROM"] = "PGM_Z";
    EXPECT_EQ(update({"--force"}), 1);  // remembered, but marked as made for another product
    EXPECT_NE(err.text.find("--select"), std::string::npos);
    EXPECT_EQ(bench.settings.values["Corvane/Query/LastROM"], "PGM_Z");
    offer("[PGM_Z]\nPRODUCT=ZETA\nVERSION=V1\nDESC=\nFILE=/f/a.hex\n");
    EXPECT_EQ(update({"--force"}), 0);
}

TEST_F(OnlineCommand, InstallsANewerProgramOnlyWhenAsked) {
    offer("[Corvane]\nVersion=Z\n[PGM_A]\nPRODUCT=TARN\nVERSION=V9\nDESC=\nFILE=/f/a.hex\n");
    serve("/firmware/utility/corvane.exe", "program");
    EXPECT_EQ(update({}), 0);
    EXPECT_TRUE(bench.launcher.started.empty());
    EXPECT_EQ(update({"--self-update"}), 1);
    EXPECT_EQ(bench.launcher.started.size(), 1U);
}

TEST_F(OnlineCommand, SaysWhyTheSiteFailed) {
    ftpPassword = "wrong";
    EXPECT_EQ(update({}), 4);
    EXPECT_EQ(out.text, "Login Server... < NG\n");
    EXPECT_NE(err.text.find("The server did not answer with data"), std::string::npos);
}

TEST_F(OnlineCommand, ListsImages) {
    bench.settings.values["Corvane/FTP/UserName"] = "upd";
    bench.settings.values["Corvane/FTP/Server"] = "host";
    EXPECT_EQ(run({"images"}), 0);
    EXPECT_EQ(out.text, "PGM_A\tTARN\tV9\t/f/a.hex\nPGM_Z\tZETA\tV1\t/f/a.hex\n");
    EXPECT_EQ(err.text, "Login Server... < OK\nDownloading File... < OK\n");
    EXPECT_EQ(run({"images", "--offline", "--json"}), 1);
    EXPECT_EQ(out.text, "{\"images\":[]}\n");
    bench.write("Download/a.hex", kImage);
    EXPECT_EQ(run({"images", "--offline", "--json"}), 0);
    EXPECT_EQ(out.text.substr(0, 76),
              "{\"images\":[{\"section\":\"PGM_A\",\"product\":\"TARN\",\"version\":\"V9\",\"description\":");
    ftpPassword = "wrong";
    EXPECT_EQ(run({"images"}), 4);
}

TEST_F(OnlineCommand, CancelsListsAndChecks) {
    bench.settings.values["Corvane/FTP/Server"] = "host";
    bench.settings.values["Corvane/FTP/UserName"] = "upd";
    for (const char* path : {"", "/firmware/firmware.inf", "/f/a.hex"}) {
        for (const auto& words : {std::vector<std::string>{"images"}, {"check-site", "ftp://upd@host"}}) {
            if (std::string_view(path) == "/f/a.hex" && words[0] == "images") continue;  // it fetches none
            auto& answer = bench.reader.answers[std::string("ftp://upd:secret@host") + path];
            answer.ends = false;
            bench.runtime.at(bench.runtime.ms() + 5000, [this] { interrupt(); });
            EXPECT_EQ(run(words), 1) << words[0] << path;
            EXPECT_EQ(out.text, "");
            answer.ends = true;
        }
    }
}

TEST_F(ConsoleTest, ScansAndListsPorts) {
    models::DeviceOptions options;
    options.version = "TARN-R200\nV5.1R23";
    plug(options, 2);
    bench.serial.list(17);
    EXPECT_EQ(run({"scan"}), 0);
    EXPECT_EQ(out.text, "COM2\tTARN-R200 V5.1R23\n");
    EXPECT_EQ(err.text, "Open COM2 ... < OK\n   Scan by 19200,N,8,1\n");
    EXPECT_FALSE(bench.serial.control.PortOpen());
    EXPECT_EQ(run({"scan", "--json"}), 0);
    EXPECT_EQ(
        out.text,
        "{\"port\":\"COM2\",\"settings\":\"19200,N,8,1\",\"version\":\"TARN-R200\\nV5.1R23\",\"bootLoader\":false}\n");
    EXPECT_EQ(run({"ports"}), 0);
    EXPECT_EQ(out.text, "COM2\tttyS2\t\nCOM17\tttyS17\tnot scanned\n");
    EXPECT_EQ(run({"ports", "--json"}), 0);
    EXPECT_EQ(out.text,
              "{\"ports\":[{\"name\":\"COM2\",\"device\":\"ttyS2\",\"description\":\"\",\"scanned\":true},"
              "{\"name\":\"COM17\",\"device\":\"ttyS17\",\"description\":\"\",\"scanned\":false}]}\n");
    bench.serial.map.entries.clear();
    bench.serial.map.faults = {"line 3: no port"};
    EXPECT_EQ(run({"scan"}), 3);
    EXPECT_EQ(run({"ports"}), 0);
    EXPECT_EQ(err.text,
              "corvane-cli: line 3: no port\ncorvane-cli: There is no port.\ncorvane-cli: There are no HID readers: " +
                  bench.platform().hidLibrary + ": cannot open shared object file\n");
}

TEST_F(ConsoleTest, ChecksImagesAndSites) {
    EXPECT_EQ(run({"check", image()}), 0);
    EXPECT_EQ(out.text, "0x00000 to 0x00003, 4 bytes\n0x00010 to 0x00013, 4 bytes\n3 records, 8 bytes of data\n");
    EXPECT_EQ(run({"check", image("junk\n"), "--json"}), 1);
    EXPECT_EQ(out.text,
              "{\"records\":0,\"bytes\":0,\"segments\":[],\"findings\":[{\"line\":0,\"text\":\"holds no data\"},"
              "{\"line\":0,\"text\":\"has no end record\"}]}\n");
    EXPECT_EQ(run({"check", bench.folder.folder.at("none")}), 1);
    EXPECT_EQ(run({"check-site", bench.folder.path()}), 4);
    bench.write("firmware/firmware.inf", "[PGM_A]\nPRODUCT=P\nVERSION=V1\nDESC=\nFILE=/../local.hex\n");
    EXPECT_EQ(run({"check-site", bench.folder.path()}), 1);
    EXPECT_EQ(out.text, "offered: PGM_A - P, V1, /../local.hex\n[PGM_A] FILE \"/../local.hex\" is not on the site\n");
    bench.write("firmware/firmware.inf", "[PGM_A]\nPRODUCT=P\nVERSION=V1\nDESC=\nFILE=/a.hex\n");
    bench.write("a.hex", kImage);
    EXPECT_EQ(run({"check-site", bench.folder.path(), "--write-sha256"}), 0);
    EXPECT_EQ(fakes::ScratchFolder::content(bench.folder.folder.at("firmware/firmware.inf")),
              "[PGM_A]\nPRODUCT=P\nVERSION=V1\nDESC=\nFILE=/a.hex\nSHA256=" + bench.digest.sha256(kImage) + "\n");
    EXPECT_EQ(run({"check-site", "ftp://u@host/", "--write-sha256"}), 2);
    bench.reader.answers["ftp://u:@host"].content = "listing";
    bench.reader.answers["ftp://u:@host/firmware/firmware.inf"].content =
        "[PGM_A]\nPRODUCT=P\nVERSION=V1\nDESC=\nFILE=a.hex\n";
    bench.reader.answers["ftp://u:@host/a.hex"].content = kImage;
    EXPECT_EQ(run({"check-site", "ftp://u@host/", "--json"}), 0);
    EXPECT_EQ(out.text,
              "{\"offered\":[{\"section\":\"PGM_A\",\"product\":\"P\",\"version\":\"V1\",\"file\":\"a.hex\"}],"
              "\"findings\":[]}\n");
    EXPECT_EQ(run({"check-site", "ftp://u:p@host"}), 2);
}

TEST_F(ConsoleTest, KeepsATerminalSafeFromWhatDevicesSay) {
    models::DeviceOptions options;
    options.version = "TARN-R200 \x1b[2J\x9d";
    options.nextVersion = options.version;
    plug(options);
    out.terminal = err.terminal = terminal.there = true;
    bench.write("firmware/firmware.inf", "[PGM_A]\nPRODUCT=TARN\x1b]0;\nVERSION=V1\nDESC=\x1b[2J\nFILE=/a.hex\n");
    bench.write("firmware.inf", "[PGM_A]\nPRODUCT=TARN\nVERSION=V1\x1b\nDESC=\x1b[2J\nFILE=/a.hex\n");
    bench.write("Download/a.hex", kImage);
    for (const auto& words : {std::vector<std::string>{"update", "--file", image(), "--yes"},
                              {"update", "--offline"},
                              {"scan"},
                              {"images", "--offline"},
                              {"check-site", bench.folder.path()}}) {
        terminal.lines = {"n"};
        run(words);
        auto all = out.text + err.text;
        for (const char* own : {"\0337", "\0338", "\033[K"}) all = replaceAll(all, own, "");
        EXPECT_EQ(all.find_first_of("\x1b\x7f"), std::string::npos) << words[0] << all;
        EXPECT_EQ(all.find("\xc2\x9d"), std::string::npos) << words[0];
        EXPECT_NE(all.find('?'), std::string::npos) << words[0];
    }
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 0);
    EXPECT_NE(out.text.find("Device F/W: TARN-R200 ?[2J?\n"), std::string::npos);
    err.terminal = true;
    EXPECT_EQ(run({"update", "--file", image(), "--yes"}), 0);
    EXPECT_NE(err.text.find("\0337 55 %\033[K\0338\033[K"), std::string::npos);
}

}  // namespace
}  // namespace corvane
