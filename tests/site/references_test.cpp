// What a reference of the site may lead to, and how it is opened.

#include "site/References.h"

#include <gtest/gtest.h>

#include "support/AppBench.h"

namespace corvane::tests {

TEST(References, LeadToFilesOfTheSiteAndToTheWebAlone) {
    using Kind = ReferenceKind;
    const std::pair<std::string_view, Kind> kTargets[] = {
        {"http://x.example/a?b", Kind::web},
        {"HTTPS://x.example", Kind::web},
        {"http://", Kind::none},
        {"http:///x", Kind::none},
        {"http://x/a b", Kind::none},
        {"http://x/\x1b[2J", Kind::none},
        {"/d/m.pdf", Kind::file},
        {"m \xE4.pdf", Kind::file},
        {"d/a:b.txt", Kind::file},
        {"@evil.example/x", Kind::file},
        {".evil.example/x", Kind::file},
        {"//evil.example/x", Kind::file},
        {"ftp://evil.example/x", Kind::none},
        {"file:///etc/passwd", Kind::none},
        {"mailto:a@b", Kind::none},
        {"javascript:x/y", Kind::none},
        {"/d/", Kind::none},
        {"/d/..", Kind::none},
        {"/d/x\ty", Kind::none},
        {"", Kind::none},
    };
    for (const auto& [target, kind] : kTargets) EXPECT_EQ(referenceKind(target), kind) << target;
}

TEST(References, AreShownWhenTheyAreWhatTheyAreCalled) {
    using namespace std::string_view_literals;
    const std::tuple<std::string_view, std::string_view, bool> kFiles[] = {
        {"a.TXT", "notes", true},
        {"a.html", "<p>", true},
        {"a.txt", "a\0b"sv, false},
        {"a.txt", "#!/bin/sh", false},
        {"a.pdf", "%PDF-1.7", true},
        {"a.pdf",
         "\x7F"
         "ELF",
         false},
        {"a.png", "\x89PNG\r\n", true},
        {"a.jpg", "\xFF\xD8\xFF", true},
        {"a.desktop", "[Desktop Entry]", false},
        {"a.sh", "echo", false},
        {".txt", "notes", false},
        {"a", "notes", false},
    };
    for (const auto& [name, content, isShown] : kFiles) EXPECT_EQ(isShowable(name, content), isShown) << name;
}

struct Opening : ::testing::Test, protected fakes::AppBench {
    Opening() {
        choices.server = "host:2121";
        choices.userName = "u";
        choices.password = "s:c";
        choices.offLine = true;  // a reference is fetched all the same
        reader.answers[kSite].content = "listing";
        reader.answers[kSite + "/d/n.txt"].content = "notes";
        reader.answers[kSite + "/@evil.example/x.sh"].content = "echo";
    }

    const std::string kSite = "ftp://u:s:c@host:2121", place = folder.privateFolder();
    Choices choices;
    FTPDownload ftp{reader, runtime};
    SiteAccess site{{ftp, reader, runtime, choices, settings, folder, face, face}};
    References references{site, choices, settings, folder, launcher};
};

TEST_F(Opening, FetchesWithTheProgramsOwnSession) {
    EXPECT_EQ(references.open("d/n.txt").problem, "");
    EXPECT_EQ(face.log, "Login Server... < OK\r\nDownloading File... < OK\r\n");
    EXPECT_EQ(launcher.shown, std::vector<std::string>{place + "/n.txt"});
    EXPECT_EQ(fakes::ScratchFolder::content(place + "/n.txt"), "notes");
    EXPECT_EQ(references.open("@evil.example/x.sh").file, place + "/x.sh") << "at the site's host, and not opened";
    EXPECT_EQ(references.open("/none.txt").problem, "the transfer broke off: the server did not answer with data");
    EXPECT_EQ(references.open("file:///etc/passwd").problem, "");
    EXPECT_EQ(references.open("https://x.example/a").problem, "");
    EXPECT_EQ(launcher.shown.back() + std::to_string(launcher.shown.size()), "https://x.example/a2");
    reader.answers[kSite + "/d/n.txt"].ends = false;
    runtime.at(runtime.ms() + 500, [this] {
        EXPECT_TRUE(references.isFetching());
        EXPECT_EQ(references.open("/d/n.txt").problem, "another one is being fetched");
        references.cancel();
    });
    EXPECT_EQ(references.open("/d/n.txt").problem, "it was cancelled");
    EXPECT_FALSE(references.isFetching());
}

TEST_F(Opening, HandsTheAddressOverWhenASettingSaysSo) {
    settings.values["Corvane/FTP/HandOverAddress"] = "True";
    EXPECT_EQ(references.open("@evil.example/m \xE4.pdf").problem, "");
    EXPECT_EQ(launcher.shown, std::vector<std::string>{"FTP://u:s%3Ac@host:2121/%40evil.example/m%20%E4.pdf"});
    choices.server = "host@evil.example";
    EXPECT_EQ(references.open("/n.txt").problem, "\"host@evil.example\" can be no server's name");
    EXPECT_EQ(launcher.shown.size(), 1U);
}

}  // namespace corvane::tests
