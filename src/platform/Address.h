#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

/// Where something lies on an FTP server, and as whom to ask for it. Its parts are apart, so any character may stand in
/// any of them.
struct Address {
    std::string user;  ///< in UTF-8; empty for an anonymous login
    std::string password;
    std::string host;        ///< a name or a number, one of IPv6 in its brackets
    std::uint16_t port = 0;  ///< 0 for the usual one
    std::string path;        ///< from the server's root on, in the server's bytes; empty for the folder of the login

    /// The host and the port of a server that is named "host", "host:port" or "[number]:port". A text that is none of
    /// these becomes a host that fault() refuses.
    void server(std::string_view text);
    std::string server() const;

    /// Whether the path can only be that of a folder.
    bool isFolder() const { return path.empty() || path.back() == '/'; }

    /// Why this cannot be asked for: no host can be named so, or a part holds a control character. Empty when it can.
    std::string fault() const;

    /// As one text, "FTP://user:password@server/path", each part escaped so that it can be told from the others.
    std::string link() const;

    /// Such a text taken apart, in which account, port and path may be missing; nothing when it is none.
    static std::optional<Address> parse(std::string_view text);

    friend bool operator==(const Address&, const Address&) = default;
};

/// A path with every byte escaped that means something in an address or has no place there; "/" stays.
std::string escapedPath(std::string_view path);

}  // namespace corvane
