#pragma once

#include <filesystem>
#include <fstream>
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

    void start(const Address& address, const std::string& propertyName) override {
        const auto target = "ftp://" + address.user + ":" + address.password + "@" + address.server() + address.path;
        calls.push_back("start " + target + " -> " + propertyName);
        ++generation_;
        reading_ = propertyName;
        failure_ = {};
        const auto found = answers.find(target);
        Answer answer = found == answers.end() ? Answer() : found->second;
        if (const auto fault = address.fault(); !fault.empty()) answer.failure = {ReadFailure::Kind::noAddress, fault};
        const auto size = static_cast<std::int64_t>(answer.content.size());
        for (int i = 1; size > 0 && i <= answer.reports; ++i) {
            const AsyncResult result{size * i / answer.reports, answer.isSizeKnown ? size : 0, propertyName, {}};
            plan(answer.ms * i / answer.reports, [this, result] {
                if (onProgress) onProgress(result);
            });
        }
        if (answer.ends) plan(answer.ms, [this, answer, propertyName] { complete(answer, propertyName); });
    }
    void cancel(const std::optional<std::string>& propertyName) override {
        calls.push_back("cancel " + propertyName.value_or("*"));
        if (!propertyName || propertyName == reading_) reading_.reset();
    }
    void closeSession() override {
        calls.emplace_back("close");
        reading_.reset();
    }
    void route(const SiteRoute& route) override { routed = route; }
    void mostBytes(std::int64_t bytes) override { most = bytes; }
    ReadFailure failure() const override { return failure_; }

private:
    void plan(int ms, std::function<void()> report) {
        runtime_.at(runtime_.ms() + ms, [this, generation = generation_, report = std::move(report)] {
            if (generation == generation_ && reading_) report();
        });
    }

    void complete(const Answer& answer, const std::string& propertyName) {
        reading_.reset();
        AsyncResult result{0, 0, propertyName, {}};
        const bool isTooLong = static_cast<std::int64_t>(answer.content.size()) > most;
        if (!isTooLong && !answer.content.empty() && onComplete) result.value = store(answer.content, propertyName);
        if (!result.value.empty()) {
            result.bytesRead = static_cast<std::int64_t>(answer.content.size());
            result.bytesMax = answer.isSizeKnown ? result.bytesRead : 0;
        } else if (isTooLong) {
            failure_ = {ReadFailure::Kind::tooLong, "it is longer than " + std::to_string(most) + " bytes"};
        } else {
            failure_ = answer.failure;
        }
        if (onComplete) onComplete(result);
        if (onDelivered && result.bytesRead > 0) onDelivered(propertyName);
    }

    /// Empty when the folder is not there.
    std::string store(const std::string& content, const std::string& propertyName) {
        namespace fs = std::filesystem;
        const auto folder = propertyName.empty() ? fs::temp_directory_path() : fs::path(propertyName).parent_path();
        const auto path = (folder / (".fake-read-" + std::to_string(++files_))).string();
        return (std::ofstream(path, std::ios::binary) << content).flush() ? path : std::string();
    }

    FakeRuntime& runtime_;
    std::optional<std::string> reading_;  // the property of the read
    int generation_ = 0;                  // of reads; a report of an older one is dropped
    int files_ = 0;
    ReadFailure failure_;
};

}  // namespace corvane::fakes
