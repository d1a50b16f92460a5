#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

/// A report about one read. In a completion with at least 1 byte, value is the path of a temporary file that now
/// belongs to the receiver; a failed read completes with 0 bytes and no file.
struct AsyncResult {
    std::int64_t bytesRead = 0;
    std::int64_t bytesMax = 0;  ///< 0 when the size is not known
    std::string propertyName;
    std::string value;
};

/// How the site is reached: as the environment says, without a proxy, or through the proxy named.
struct SiteRoute {
    enum class Access { byDefault = 0, direct = 1, proxy = 2 };
    Access access = Access::byDefault;
    std::string proxy;
};

/// Reads "ftp://user:password@host/path" addresses into temporary files without blocking; one read at a time. The
/// address is literal, nothing in it is escaped. Reports come from DoEvents only.
class AsyncReader {
public:
    virtual ~AsyncReader() = default;

    std::function<void(const AsyncResult&)> onProgress;
    std::function<void(const AsyncResult&)> onComplete;

    /// Starts a read; one that still runs ends as if it were cancelled. When the property name is a path, the temporary
    /// file lies in that path's folder, so that a rename puts it in place. Any failure shows as a completion with 0
    /// bytes.
    virtual void start(const std::string& target, const std::string& propertyName) = 0;

    /// Ends the read of that property (any read when none is given); nothing of it is reported afterwards.
    virtual void cancel(const std::optional<std::string>& propertyName) = 0;

    /// Cancels what is read and takes leave of the server; returns within 100 ms whatever the server does.
    virtual void closeSession() = 0;

    /// In force from the next connection on.
    virtual void route(const SiteRoute& route) = 0;

    /// Why the last read failed, in the transfer library's words; empty when it did not.
    virtual std::string problem() const = 0;
};

}  // namespace corvane
