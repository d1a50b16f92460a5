#include "platform/Address.h"

#include <gtest/gtest.h>

namespace corvane::tests {

TEST(Address, IsOneTextAndTakenApartAgain) {
    const std::tuple<const char*, const char*, const char*, const char*, const char*> kAddresses[] = {
        {"upd", "pw", "site", "/f/a.hex", "FTP://upd:pw@site/f/a.hex"},
        {"a@b/c:d e%41", "p@x/y", "site:2121", "/a b%20#1?\xE4",
         "FTP://a%40b%2Fc%3Ad%20e%2541:p%40x%2Fy@site:2121/a%20b%2520%231%3F%E4"},
        {"", "", "[::1]:21", "", "FTP://:@[::1]:21"},
    };
    for (const auto& [user, password, server, path, link] : kAddresses) {
        Address address{user, password, {}, 0, path};
        address.server(server);
        EXPECT_EQ(address.server(), server);
        EXPECT_EQ(address.fault(), "");
        EXPECT_EQ(address.link(), link);
        EXPECT_EQ(Address::parse(link), address);
    }
    EXPECT_EQ(Address::parse("ftp://a@b@site/%zz%4"), (Address{"a@b", "", "site", 0, "/%zz%4"}));
    EXPECT_EQ(Address::parse("http://site/x"), std::nullopt);
    EXPECT_EQ(Address::parse("ftp://site:2121/")->port, 2121);
}

TEST(Address, OfNoServerOrWithCommandsInItIsAtFault) {
    for (const char* server : {"", "si te", "site?x", "site/x", "a@site", "site%2Fx", "site\\x", "site:0", "site:65536",
                               "site:21x", "::1", "[site]"}) {
        Address address;
        address.server(server);
        EXPECT_NE(address.fault(), "") << server;
    }
    EXPECT_NE((Address{"u\r\nDELE x", "", "site", 0, ""}).fault(), "");
    EXPECT_NE((Address{"u", "", "site", 0, std::string("/x\0", 3)}).fault(), "");
}

}  // namespace corvane::tests
