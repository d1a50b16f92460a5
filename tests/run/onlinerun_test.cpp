#include <filesystem>

#include "RunBench.h"
#include "platform/ProgramInfo.h"
#include "text/Text.h"

namespace corvane::tests {

const std::string kSection =
    "[PGM_R200]\nPRODUCT=TARN-R200\nVERSION=V5.2R1\nDESC=one\\ntwo\nFILE=/f/r200.hex\nISP_BAUDRATE=57600\n"
    "LinkDOC1=Notes\nLinkURL1=/n.txt\nLinkDOC3=Manual\nLinkURL3=m \xE4.pdf\n";
const std::string kSite = "ftp://upd:secret@ftp.example";
const std::string kLogin = "\fLogin Server... < OK\r\n";
const std::string kListed = kLogin + "Downloading File... < OK\r\n";
const std::string kOffered = kListed + kFound + kOffer + "one\r\ntwo\r\n\r\n";

struct OnlineRun : RunTest {
    OnlineRun() {
        plug({.bootBaud = 57600});
        presenter.account("ftp.example", "upd", "secret");
        answer("", "drwxr-xr-x firmware\r\n");
        inform(kSection);
        answer("/f/r200.hex", kImage);
    }

    void answer(const std::string& path, const std::string& content) { reader.answers[kSite + path].content = content; }
    void inform(const std::string& information) { answer("/firmware/firmware.inf", information); }

    /// A run that logs in, whatever was open before.
    Outcome startAnew() {
        updater.site().disconnect();
        return start();
    }

    /// What was asked of the site, without the leave-taking of each read.
    std::vector<std::string> reads() const {
        std::vector<std::string> asked;
        for (const auto& call : reader.calls) {
            if (call.starts_with("start ")) asked.push_back(call);
        }
        return asked;
    }

    void runTo(std::int64_t ms) {
        while (runtime.ms() < ms) {
            runtime.Sleep(10);
            runtime.DoEvents();
        }
    }

    bool isSessionOpen() { return updater.site().isConnected(); }
};

TEST_F(OnlineRun, LogsAPlainRunFromTheStartButton) {
    EXPECT_EQ(start().end, RunEnd::updated);
    EXPECT_EQ(log(), kOffered + "Downloading File... < OK\r\n" + kToIsp + kErased + kDone);
    EXPECT_EQ(memoryFault(), "");
    EXPECT_EQ(reads(), (std::vector<std::string>{
                           "start " + kSite + " -> ",
                           "start " + kSite + "/firmware/firmware.inf -> " + folder.path() + "/firmware.inf",
                           "start " + kSite + "/f/r200.hex -> " + folder.path() + "/Download/r200.hex"}));
    EXPECT_EQ(stored("firmware.inf"), kSection);
    EXPECT_EQ(stored("Download/r200.hex"), kImage);
    ASSERT_EQ(face.shownLinks.size(), 2U);
    EXPECT_EQ(face.shownLinks[1].title, "Manual");
    const auto size = static_cast<std::int64_t>(sizeof kImage - 1);
    EXPECT_EQ(face.transfers.back(), (std::pair<std::int64_t, std::int64_t>{size, size}));
}

TEST_F(OnlineRun, UsesAnOpenSessionAndClosesItAfter180Seconds) {
    start();
    const auto loggedIn = 100;  // ms, when the answer to the login came
    reader.calls.clear();
    EXPECT_EQ(start().end, RunEnd::updated);
    EXPECT_EQ(log().find("Login"), std::string::npos);
    EXPECT_EQ(reads().size(), 1U);
    log().clear();
    runTo(loggedIn + 180900);
    EXPECT_TRUE(isSessionOpen());
    runTo(loggedIn + 181100);
    EXPECT_FALSE(isSessionOpen());
    EXPECT_EQ(reader.calls.back(), "close");
    runTo(loggedIn + 400000);
    EXPECT_EQ(log(), "Service disconnect\r\n");
    start();  // logs in anew, with the countdown started again
    runTo(loggedIn + 400000 + 170000);
    EXPECT_TRUE(isSessionOpen());
    face.onSelection = [this] { runTo(runtime.ms() + 190000); };
    EXPECT_EQ(startAnew().end, RunEnd::sessionClosed);
    EXPECT_EQ(log(),
              kListed + kFound + "Service disconnect\r\n" + kOffer + "one\r\ntwo\r\n\r\nFirmware download fail!!\r\n");
    face.onSelection = nullptr;
    start();
    presenter.account("ftp.example", "another", "secret");
    EXPECT_EQ(start().end, RunEnd::loginFailed) << "the old session is not the chosen account's";
}

TEST_F(OnlineRun, EndsWhereTheSiteFailsOrTheOperatorGivesUp) {
    write("firmware.inf", "old");
    write("Download/r200.hex", kImage);  // an old copy must not be taken instead
    const auto whole = reader.answers;
    for (const std::string path : {"", "/firmware/firmware.inf", "/f/r200.hex"}) {
        SCOPED_TRACE(path);
        reader.answers.erase(kSite + path);
        startAnew();
        const auto failed = log();
        EXPECT_EQ(isSessionOpen(), path == "/f/r200.hex");
        EXPECT_EQ(stored("firmware.inf"), path == "/f/r200.hex" ? kSection : "old");

        reader.answers = whole;
        reader.answers[kSite + path].ends = false;  // a server that stalls, and Cancel half a second later
        std::int64_t pressed = 0;
        runtime.setPump([&] {
            if (pressed || !reader.isReading() || reader.calls.back().find(kSite + path + " ->") == std::string::npos)
                return;
            pressed = runtime.ms() + 500;
            runtime.at(pressed, [&] { presenter.cmdCancel_Click(); });
        });
        EXPECT_EQ(startAnew().end, RunEnd::cancelled);
        EXPECT_EQ(log(), failed);
        EXPECT_LE(runtime.ms() - pressed, 100);
        reader.answers = whole;
        runtime.setPump(nullptr);
    }
    EXPECT_TRUE(log().ends_with("Downloading File... < NG\r\nFirmware download fail!!\r\n"));
    EXPECT_EQ(device().log().switches, 0);
    EXPECT_EQ(stored("Download/r200.hex"), "(none)");
}

TEST_F(OnlineRun, InstallsWhatItFetchedWhateverAnotherProgramPutsInItsPlace) {
    for (const std::string content : {"", ":00000001FF\n"}) {
        reader.onDelivered = [&](const std::string& place) {
            if (place.empty()) return;
            std::filesystem::remove(place);
            if (!content.empty()) write(std::filesystem::relative(place, folder.path()).string(), content);
        };
        EXPECT_EQ(startAnew().end, RunEnd::updated);
        EXPECT_EQ(memoryFault(), "");
        EXPECT_EQ(updater.run().facts().image.name(), "r200.hex");
    }
}

TEST_F(OnlineRun, TakesTheRouteOfTheConnectionSettings) {
    using Access = SiteRoute::Access;
    for (const auto& [type, access] : {std::pair("2", Access::proxy), {"7", Access::byDefault}}) {
        settings.values = {{"Corvane/FTP/AccessType", type}, {"Corvane/FTP/Proxy", "http://proxy:3128"}};
        startAnew();
        EXPECT_EQ(reader.routed.access, access);
        EXPECT_EQ(reader.routed.proxy, "http://proxy:3128");
    }
}

TEST_F(OnlineRun, OffersANewerProgramWhenTheTextSortsBehind) {
    ASSERT_EQ(programVersion(), "V1.0R0");
    face.agrees = false;
    const std::pair<const char*, bool> versions[] = {{"V1.0R00", true}, {"V10.0", true}, {"v0", true},
                                                     {"\xE9", true},    {"", false},     {"V1.0R0", false},
                                                     {"V1.0", false},   {"U9", false}};
    for (const auto& [version, isNewer] : versions) {
        face.boxes.clear();
        inform(std::string("[Corvane]\nVersion=") + version + "\n" + kSection);
        startAnew();
        EXPECT_EQ(face.boxes.at(0).starts_with("The Corvane is out of date.\r\nDo you want to download and update "
                                               "it?\r\n\r\nThis is V1.0R0. The site offers "),
                  isNewer)
            << version;
    }
    EXPECT_TRUE(launcher.started.empty());
}

TEST_F(OnlineRun, StartsANewerProgramOrGoesOn) {
    inform("[Corvane]\nVersion=V2.0\nFile=/p/new.exe\n" + kSection);
    answer("/p/new.exe", "#!program");
    write("download/Corvane.exe", "what an earlier run left");
    write("download/corvane.exe", "something else");
    const auto outcome = start();
    EXPECT_EQ(updater.conclude(outcome).headline, "The newer program has been started.");
    EXPECT_TRUE(updater.jobs().last(1).empty()) << "it was no job on a device";
    EXPECT_EQ(log(), kListed + "Downloading File... < OK\r\n Disconnected...\r\n Install New Corvane...\r\n");
    EXPECT_EQ(stored("download/Corvane.exe"), "#!program");
    EXPECT_EQ(launcher.started, std::vector<std::string>{folder.folder.at("download/Corvane.exe") +
                                                         " CORVANE_VELLIO=" + folder.path() + "/VellIO.so"});
    EXPECT_FALSE(isSessionOpen());
    EXPECT_EQ(device().log().bytesHeard, 0U);
    const auto sum = digest.sha256("#!program");
    EXPECT_EQ(launcher.digest, sum);
    const std::tuple<std::string, std::string, std::string> kRefused[] = {
        {"SHA256=" + upperCase(sum), "it is no program", "it is no program"},
        {"SHA256=AB", "", "its SHA-256 is " + sum + ", but firmware.inf says ab"}};
    for (const auto& [key, fault, words] : kRefused) {
        inform("[Corvane]\nVersion=V2.0\nFile=/p/new.exe\n" + key + "\n" + kSection);
        launcher.faultOfAll = fault;
        EXPECT_EQ(startAnew().end, RunEnd::updated);
        EXPECT_EQ(updater.run().facts().remarks.at(0),
                  "The newer program could not be fetched: " + words + ". This one went on.");
        EXPECT_EQ(launcher.started.size(), 1U);
    }
    updater.site().disconnect();
    inform("[Corvane]\nVersion=V2.0\n" + kSection);  // by its default name, which is not there
    reader.calls.clear();
    EXPECT_EQ(start().end, RunEnd::updated);
    EXPECT_TRUE(log().starts_with(kListed + "Downloading File... < NG\r\n"));
    EXPECT_EQ(reads()[2],
              "start " + kSite + "/firmware/utility/corvane.exe -> " + folder.folder.at("download/Corvane.exe"));
}

}  // namespace corvane::tests
