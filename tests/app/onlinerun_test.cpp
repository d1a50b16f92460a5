#include "RunBench.h"
#include "app/ProgramInfo.h"

namespace corvane {
namespace {

constexpr char kSection[] =
    "[PGM_R200]\nPRODUCT=TARN-R200\nVERSION=V5.2R1\nDESC=one\\ntwo\nFILE=/f/r200.hex\nISP_BAUDRATE=57600\n"
    "LinkDOC1=Notes\nLinkURL1=/n.txt\nLinkDOC3=Manual\nLinkURL3=/m.pdf\n";
const std::string kSite = "ftp://upd:secret@ftp.example";
const std::string kLogin = "\fLogin Server... < OK\r\nDownloading File... < OK\r\n";
const std::string kOffered = std::string(kFound) + kOffer + "one\r\ntwo\r\n\r\n";

class OnlineRun : public RunTest {
protected:
    OnlineRun() {
        models::DeviceOptions options;
        options.bootBaud = 57600;
        plug(options);
        presenter.account("ftp.example", "upd", "secret");
        answer("", "drwxr-xr-x firmware\r\n");
        answer("/firmware/firmware.inf", kSection);
        answer("/f/r200.hex", kImage);
    }

    fakes::FakeAsyncReader::Answer& answer(const std::string& path, const std::string& content) {
        auto& made = bench.reader.answers[kSite + path];
        made.content = content;
        return made;
    }

    void drop(const std::string& path) { bench.reader.answers.erase(kSite + path); }

    /// What was asked of the site, without the leave-taking of each read.
    std::vector<std::string> reads() const {
        std::vector<std::string> asked;
        for (const auto& call : bench.reader.calls) {
            if (call.compare(0, 6, "start ") == 0) asked.push_back(call);
        }
        return asked;
    }

    std::string downloaded(const std::string& name) const {
        return fakes::ScratchFolder::content(bench.folder.folder.at(name));
    }

    bool isSessionOpen() { return updater.site().isConnected(); }
};

TEST_F(OnlineRun, LogsAPlainRunFromTheStartButton) {
    const auto report = start();
    EXPECT_EQ(report.end, RunEnd::updated);
    EXPECT_EQ(log(), kLogin + kOffered + "Downloading File... < OK\r\n" + kGoTo + kIsp +
                         "Erase Firmware... < OK\r\nProgramming... < OK\r\nUpdate Finish\r\n");
    EXPECT_EQ(memoryFault(), "");
    const auto folder = bench.folder.path();
    EXPECT_EQ(reads(),
              (std::vector<std::string>{"start " + kSite + " -> ",
                                        "start " + kSite + "/firmware/firmware.inf -> " + folder + "/firmware.inf",
                                        "start " + kSite + "/f/r200.hex -> " + folder + "/Download/r200.hex"}));
    EXPECT_EQ(downloaded("firmware.inf"), kSection);
    EXPECT_EQ(downloaded("Download/r200.hex"), kImage);
    ASSERT_EQ(bench.face.shownLinks.size(), 2U);
    EXPECT_EQ(bench.face.shownLinks[1].title, "Manual");
    EXPECT_EQ(presenter.linkAddress(3), "FTP://upd:secret@ftp.example/m.pdf");
    EXPECT_EQ(presenter.linkAddress(2) + presenter.linkAddress(0) + presenter.linkAddress(11), "");
    EXPECT_TRUE(isSessionOpen());
    const auto size = static_cast<std::int64_t>(sizeof kImage - 1);
    EXPECT_EQ(bench.face.transfers.back(), (std::pair<std::int64_t, std::int64_t>{size, size}));
}

TEST_F(OnlineRun, UsesAnOpenSessionAndClosesItAfter180Seconds) {
    start();
    const auto loggedIn = 100;  // ms, when the answer to the login came
    bench.reader.calls.clear();
    answer("/firmware/firmware.inf", "[Corvane]\nVersion=Z\n");
    EXPECT_EQ(start().end, RunEnd::updated);
    EXPECT_EQ(log().find("Login"), std::string::npos);
    EXPECT_EQ(reads().size(), 1U);
    EXPECT_TRUE(bench.face.boxes.size() == 2 && bench.face.boxes[1].find("UPDATE") != std::string::npos);
    log().clear();
    const auto runTo = [this](std::int64_t ms) {
        while (bench.runtime.ms() < ms) {
            bench.runtime.Sleep(10);
            bench.runtime.DoEvents();
        }
    };
    runTo(loggedIn + 180900);
    EXPECT_TRUE(isSessionOpen());
    runTo(loggedIn + 181100);
    EXPECT_FALSE(isSessionOpen());
    EXPECT_EQ(log(), "Service disconnect\r\n");
    EXPECT_EQ(bench.reader.calls.back(), "close");
    runTo(loggedIn + 400000);
    EXPECT_EQ(log(), "Service disconnect\r\n");
    answer("/firmware/firmware.inf", kSection);
    EXPECT_EQ(start().end, RunEnd::updated);  // logs in anew, with the countdown started again
    runTo(loggedIn + 400000 + 170000);
    EXPECT_TRUE(isSessionOpen());
}

TEST_F(OnlineRun, LosesItsSessionWhileTheSelectionIsOpen) {
    bench.face.onSelection = [this] {
        for (int i = 0; i < 19000; ++i) {
            bench.runtime.Sleep(10);
            bench.runtime.DoEvents();
        }
    };
    EXPECT_EQ(start().end, RunEnd::imageMissing);
    EXPECT_EQ(log(),
              kLogin + kFound + "Service disconnect\r\n" + kOffer + "one\r\ntwo\r\n\r\nFirmware download fail!!\r\n");
    EXPECT_EQ(device().log().switches, 0);
}

TEST_F(OnlineRun, EndsWhereTheSiteFails) {
    struct Case {
        const char* missing;
        RunEnd end;
        std::string log;
        bool staysConnected;
    };
    const Case cases[] = {
        {"", RunEnd::loginFailed, "\fLogin Server... < NG\r\n", false},
        {"/firmware/firmware.inf", RunEnd::informationMissing, "\fLogin Server... < OK\r\nDownloading File... < NG\r\n",
         false},
        {"/f/r200.hex", RunEnd::imageMissing,
         kLogin + kOffered + "Downloading File... < NG\r\nFirmware download fail!!\r\n", true},
    };
    bench.write("firmware.inf", "old");
    bench.write("Download/r200.hex", kImage);  // an old copy must not be taken instead
    for (const auto& one : cases) {
        const auto kept = bench.reader.answers;
        drop(one.missing);
        EXPECT_EQ(start().end, one.end) << one.missing;
        EXPECT_EQ(log(), one.log) << one.missing;
        EXPECT_EQ(isSessionOpen(), one.staysConnected) << one.missing;
        EXPECT_NE(updater.site().problem(), "") << one.missing;
        bench.reader.answers = kept;
    }
    EXPECT_EQ(device().log().switches, 0);
    EXPECT_EQ(downloaded("Download/r200.hex"), "(none)");
}

TEST_F(OnlineRun, SaysWhenTheFileListsNothingOrSomethingElse) {
    answer("/firmware/firmware.inf", "[Corvane]\nVersion=A\n");
    EXPECT_EQ(start().end, RunEnd::nothingListed);
    updater.site().disconnect();
    answer("/firmware/firmware.inf", std::string(kSection) + "[PGM X]\nPRODUCT=TARN\nVERSION=V1\nDESC=\nFILE=x\n");
    bench.face.selects = "PGM X";
    EXPECT_EQ(start().end, RunEnd::notDefined);  // its name holds a blank: no reader of it gets that far
    EXPECT_EQ(log(), kLogin + kFound + "No new version in server!!\r\nFirmware download fail!!(Not define)\r\n");
    EXPECT_TRUE(bench.face.shownLinks.empty());
}

TEST_F(OnlineRun, IsCancelledDuringLoginAndTransfers) {
    struct Case {
        const char* stalled;
        RunEnd end;
        std::string log;
    };
    const Case cases[] = {
        {"", RunEnd::loginFailed, "\fLogin Server... < NG\r\n"},
        {"/firmware/firmware.inf", RunEnd::informationMissing,
         "\fLogin Server... < OK\r\nDownloading File... < NG\r\n"},
        {"/f/r200.hex", RunEnd::imageMissing,
         kLogin + kOffered + "Downloading File... < NG\r\nFirmware download fail!!\r\n"},
    };
    for (const auto& one : cases) {
        updater.site().disconnect();
        const auto kept = bench.reader.answers;
        bench.reader.answers[kSite + one.stalled].ends = false;
        std::int64_t pressed = 0;
        bench.runtime.setPump([&] {
            if (pressed || !bench.reader.isReading() ||
                bench.reader.calls.back().find(kSite + one.stalled + " ->") == std::string::npos)
                return;
            bench.runtime.at(bench.runtime.ms() + 500, [&] { presenter.cmdCancel_Click(); });
            pressed = bench.runtime.ms() + 500;
        });
        const auto report = start();
        EXPECT_EQ(report.end, one.end) << one.stalled;
        EXPECT_TRUE(report.cancelled);
        EXPECT_EQ(log(), one.log) << one.stalled;
        EXPECT_LE(bench.runtime.ms() - pressed, 100) << one.stalled;
        bench.reader.answers = kept;
        bench.runtime.setPump(nullptr);
    }
}

TEST_F(OnlineRun, WritesNothingOutsideItsFolder) {
    struct Case {
        const char* file;
        const char* address;  // as far as it is asked for
        const char* local;
    };
    const Case cases[] = {
        {"r200.hex", "/r200.hex", "r200.hex"},
        {"/f/a b%20#1?.hex", "/f/a b%20#1?.hex", "a b%20#1?.hex"},
        {"/f/gr\xF6\xDF.hex", "/f/gr\xF6\xDF.hex", "gr\xC3\xB6\xC3\x9F.hex"},
        {"/etc/x", "/etc/x", "x"},
        {"/f/..", nullptr, nullptr},
        {"/f/.", nullptr, nullptr},
        {"/f/", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"..\\..\\x", nullptr, nullptr},
        {"/f/..\\x", nullptr, nullptr},
        {"/f/a\tb", nullptr, nullptr},
        {"/f/a\x1b[2Jb", nullptr, nullptr},
    };
    for (const auto& one : cases) {
        updater.site().disconnect();
        answer("/firmware/firmware.inf",
               std::string("[PGM_A]\nPRODUCT=TARN\nVERSION=V9\nDESC=\nISP_BAUDRATE=57600\nFILE=") + one.file + "\n");
        if (one.address) answer(one.address, kImage);
        bench.reader.calls.clear();
        EXPECT_EQ(start().end, one.address ? RunEnd::updated : RunEnd::imageMissing) << one.file;
        EXPECT_EQ(reads().size(), one.address ? 3U : 2U) << one.file;
        if (one.local) {
            EXPECT_EQ(downloaded(std::string("Download/") + one.local), kImage) << one.file;
        } else {
            EXPECT_EQ(log().substr(log().size() - 52), "Downloading File... < NG\r\nFirmware download fail!!\r\n");
        }
    }
    EXPECT_EQ(bench.folder.folder.names(), (std::vector<std::string>{"Download", "firmware.inf"}));
}

TEST_F(OnlineRun, TakesTheRouteOfTheConnectionSettings) {
    bench.settings.values["Corvane/FTP/AccessType"] = "2";
    bench.settings.values["Corvane/FTP/Proxy"] = "http://proxy:3128";
    start();
    EXPECT_EQ(bench.reader.routed.access, SiteRoute::Access::proxy);
    EXPECT_EQ(bench.reader.routed.proxy, "http://proxy:3128");
    updater.site().disconnect();
    bench.settings.values["Corvane/FTP/AccessType"] = "7";
    start();
    EXPECT_EQ(bench.reader.routed.access, SiteRoute::Access::byDefault);
}

class ProgramUpdate : public OnlineRun {
protected:
    void announce(const std::string& version, const std::string& rest = "") {
        answer("/firmware/firmware.inf", "[Corvane]\nVersion=" + version + "\n" + rest + kSection);
    }

    bool wasAsked() const {
        return !bench.face.boxes.empty() &&
               bench.face.boxes[0] == "The Corvane is out of date.\r\nDo you want to download and update it?";
    }
};

TEST_F(ProgramUpdate, IsOfferedWhenTheTextSortsBehind) {
    struct Case {
        std::string version;
        bool offered;
    };
    ASSERT_EQ(programVersion(), "V1.0R0");
    for (const auto& one :
         {Case{"", false}, Case{"V1.0R0", false}, Case{"V1.0", false}, Case{"V1.0R00", true}, Case{"V1.1", true},
          Case{"V10.0", true}, Case{"V0.9R9", false}, Case{"v0", true}, Case{"\xE9", true}, Case{"U9", false}}) {
        updater.site().disconnect();
        bench.face.boxes.clear();
        bench.face.agrees = false;
        announce(one.version);
        EXPECT_EQ(start().end, RunEnd::declined);
        EXPECT_EQ(wasAsked(), one.offered) << one.version;
    }
    EXPECT_TRUE(bench.launcher.started.empty());
}

TEST_F(ProgramUpdate, IsFetchedStartedAndEndsThisProgram) {
    announce("V2.0", "File=/p/new.exe\n");
    answer("/p/new.exe", "#!program");
    bench.write("download/Corvane.exe", "what an earlier run left");
    bench.write("download/corvane.exe", "something else");
    EXPECT_EQ(start().end, RunEnd::handedOver);
    EXPECT_EQ(log(), kLogin + "Downloading File... < OK\r\n Disconnected...\r\n Install New Corvane...\r\n");
    EXPECT_EQ(downloaded("download/Corvane.exe"), "#!program");
    EXPECT_EQ(bench.launcher.started, std::vector<std::string>{bench.folder.folder.at("download/Corvane.exe")});
    EXPECT_FALSE(isSessionOpen());
    EXPECT_EQ(device().log().bytesHeard, 0U);
}

TEST_F(ProgramUpdate, GoesOnWithTheOldProgramWhenItCannotBeHad) {
    announce("V2.0");  // by its default name, which is not there
    EXPECT_EQ(start().end, RunEnd::updated);
    EXPECT_EQ(log().substr(0, kLogin.size() + 26), kLogin + "Downloading File... < NG\r\n");
    EXPECT_NE(std::find(bench.reader.calls.begin(), bench.reader.calls.end(),
                        "start " + kSite + "/firmware/utility/corvane.exe -> " +
                            bench.folder.folder.at("download/Corvane.exe")),
              bench.reader.calls.end());
    updater.site().disconnect();
    answer("/firmware/utility/corvane.exe", "no program");
    bench.launcher.failure = "Exec format error";
    const auto report = start();
    EXPECT_EQ(report.end, RunEnd::handOverFailed);
    EXPECT_EQ(report.failure, "Exec format error");
}

}  // namespace
}  // namespace corvane
