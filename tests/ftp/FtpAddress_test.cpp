#include "platform/linux/FtpAddress.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(FtpAddress, IsTakenApartLiterally) {
    const struct {
        const char *text, *user, *password, *host, *path;
    } kAddresses[] = {
        {"ftp://upd:pw@site/a/b.hex", "upd", "pw", "site", "/a/b.hex"},
        {"ftp://upd:pw@site", "upd", "pw", "site", ""},
        {"FTP://upd:pw@site:2121/", "upd", "pw", "site:2121", "/"},
        {"ftp://u:p:w@site/x", "u", "p:w", "site", "/x"},
        {"ftp://a@b:p@w@site/x", "a@b", "p@w", "site", "/x"},
        {"ftp://u:p/w@site/x@y/z", "u", "p/w", "site", "/x@y/z"},
        {"ftp://u:p%40#?@site/a b%20#1?;type=a", "u", "p%40#?", "site", "/a b%20#1?;type=a"},
        {"ftp://:@site/x", "", "", "site", "/x"},
        {"ftp://u@site/x", "u", "", "site", "/x"},
        {"ftp://site/x", "", "", "site", "/x"},
        {"ftp://u:p@[::1]:21/x", "u", "p", "[::1]:21", "/x"},
    };
    for (const auto& entry : kAddresses) {
        SCOPED_TRACE(entry.text);
        const auto address = FtpAddress::parse(entry.text);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->user, entry.user);
        EXPECT_EQ(address->password, entry.password);
        EXPECT_EQ(address->host, entry.host);
        EXPECT_EQ(address->path, entry.path);
    }
}

TEST(FtpAddress, IsRefused) {
    const std::string kTexts[] = {"",
                                  "ftp://",
                                  "site/x",
                                  "http://u:p@site/x",
                                  "ftp://u:p@/x",
                                  "ftp://u:p@si te/x",
                                  "ftp://u:p@site?x",
                                  "ftp://u:p@site%2Fx",
                                  "ftp://u:p@site\\x",
                                  "ftp://u:p@site/x\r\nDELE x",
                                  "ftp://u\n:p@site/x",
                                  "ftp://u:p@site/x\x7F",
                                  std::string("ftp://u:p@site/x\0", 17)};
    for (const auto& text : kTexts) EXPECT_FALSE(FtpAddress::parse(text)) << text;
}

TEST(FtpAddress, UrlIsEscapedAndItsPathAbsolute) {
    const struct {
        const char *text, *url;
        bool isFolder;
    } kUrls[] = {
        {"ftp://u:p@site", "ftp://site/", true},
        {"ftp://u:p@site/", "ftp://site/%2F", true},
        {"ftp://u:p@site/a/", "ftp://site/%2Fa/", true},
        {"ftp://u:p@site:21/a/../b.hex", "ftp://site:21/%2Fa/../b.hex", false},
        {"ftp://u:p@site/a b%20#1?+;\\\xE4", "ftp://site/%2Fa%20b%2520%231%3F%2B%3B%5C%E4", false},
    };
    for (const auto& entry : kUrls) {
        const auto address = FtpAddress::parse(entry.text);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->url(), entry.url);
        EXPECT_EQ(address->isFolder(), entry.isFolder);
    }
}

}  // namespace
}  // namespace corvane
