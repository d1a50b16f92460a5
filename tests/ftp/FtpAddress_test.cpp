#include "platform/linux/transfer/FtpAddress.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(FtpAddress, IsTakenApartLiterallyAndBecomesAnEscapedUrlWithAnAbsolutePath) {
    const struct {
        const char *text, *user, *password, *url;
    } kAddresses[] = {
        {"ftp://upd:pw@site", "upd", "pw", "ftp://site/"},
        {"FTP://upd:pw@site:2121/", "upd", "pw", "ftp://site:2121/%2F"},
        {"ftp://u:p@site/a/", "u", "p", "ftp://site/%2Fa/"},
        {"ftp://u:p@site:21/a/../b.hex", "u", "p", "ftp://site:21/%2Fa/../b.hex"},
        {"ftp://u:p:w@site/x", "u", "p:w", "ftp://site/%2Fx"},
        {"ftp://a@b:p@w@site/x", "a@b", "p@w", "ftp://site/%2Fx"},
        {"ftp://u:p/w@site/x@y/z", "u", "p/w", "ftp://site/%2Fx%40y/z"},
        {"ftp://u:p%40#?@site/a b%20#1?+;\\\xE4", "u", "p%40#?", "ftp://site/%2Fa%20b%2520%231%3F%2B%3B%5C%E4"},
        {"ftp://:@site/x", "", "", "ftp://site/%2Fx"},
        {"ftp://u@site/x", "u", "", "ftp://site/%2Fx"},
        {"ftp://site/x", "", "", "ftp://site/%2Fx"},
        {"ftp://u:p@[::1]:21/x", "u", "p", "ftp://[::1]:21/%2Fx"},
    };
    for (const auto& entry : kAddresses) {
        SCOPED_TRACE(entry.text);
        const auto address = FtpAddress::parse(entry.text);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->user, entry.user);
        EXPECT_EQ(address->password, entry.password);
        EXPECT_EQ(address->url(), entry.url);
        EXPECT_EQ(address->isFolder(), address->url().back() == '/' || address->url().ends_with("%2F"));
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

}  // namespace
}  // namespace corvane
