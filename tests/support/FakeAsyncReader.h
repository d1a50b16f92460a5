#pragma once

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/AsyncReader.h"
#include "support/FakeRuntime.h"

namespace corvane::fakes {

/// Sites in virtual time: an answer for each "ftp://user:password@server/path", unescaped, that has one; every other
/// read completes with 0 bytes. Content goes into real files, as the seam has it.
class FakeAsyncReader : public AsyncReader {
public:
    struct Answer {
        std::string content;  ///< of at least 1 byte; none is a failed read
        int ms = 100;         ///< until the completion, the progress reports spread over it
        int reports = 1;
        bool isSizeKnown = true;
        bool ends = true;  ///< False for a server that stalls after its reports
        ReadFailure failure{ReadFailure::Kind::brokenOff, "the server did not answer with data"};
    };

    explicit FakeAsyncReader(FakeRuntime& runtime) : runtime_(runtime) {}

    std::map<std::string, Answer> answers;
    SiteRoute routed;
    std::int64_t most = std::numeric_limits<std::int64_t>::max();  ///< bytes that the next read may bring

    /// Called when a file has been handed over, with its property.
    std::function<void(const std::string&)> onDelivered;

    /// What has been asked of it: "start ADDRESS -> PROPERTY", "cancel *", "cancel PROPERTY", "close".
    std::vector<std::string> calls;

    bool isReading() const { return reading_.has_value(); }

    void start(const Address& address, const std::string& propertyName) override;
    void cancel(const std::optional<std::string>& propertyName) override;
    void closeSession() override;
    void route(const SiteRoute& route) override { routed = route; }
    void mostBytes(std::int64_t bytes) override { most = bytes; }
    ReadFailure failure() const override { return failure_; }

private:
    void plan(int ms, std::function<void()> report);
    void complete(const Answer& answer, const std::string& propertyName);
    std::string store(const std::string& content, const std::string& propertyName);

    FakeRuntime& runtime_;
    std::optional<std::string> reading_;  // the property of the read
    int generation_ = 0;                  // of reads; a report of an older one is dropped
    int files_ = 0;
    ReadFailure failure_;
};

}  // namespace corvane::fakes
