#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

/// An address "ftp://user:password@host:port/path" as one literal text, taken apart. Nothing in such a text is escaped,
/// so user and password may hold ":", "@" and "/", and the path "%", "#" and "?".
struct FtpAddress {
    std::string user;  ///< empty for an anonymous login
    std::string password;
    std::string host;  ///< with ":" and the port where there is one
    std::string path;  ///< from its "/" on; empty for the folder that the login leads to

    /// Nothing for what is no such address, has no host or one that cannot be, or holds a control character.
    static std::optional<FtpAddress> parse(std::string_view text);

    /// The same for a library that takes escaped addresses, user and password left out. A path is absolute also when
    /// the login leads to a folder further down.
    std::string url() const;

    bool isFolder() const { return path.empty() || path.back() == '/'; }
};

}  // namespace corvane
