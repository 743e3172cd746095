#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace pnc::platform::exec {

// Remembers every call that the execution and health-management stand-ins
// receive, so tests can check what the process reported and in which order,
// and makes chosen operations throw as the platform may.
class PlatformCallRecorder {
public:
    struct Call {
        std::string operation;  // "CheckpointReached", "SetHealthMode", "ReportApplicationState"
        std::vector<std::uint32_t> arguments;
        bool operator==(const Call& other) const {
            return operation == other.operation && arguments == other.arguments;
        }
    };

    enum class Failure : std::uint8_t {
        kRuntimeError,  // std::runtime_error, which the platform documents
        kOther,         // anything else
    };

    static PlatformCallRecorder& Instance();

    // Records the call, or throws without recording when the operation was
    // made to fail.
    void Record(const std::string& operation, std::vector<std::uint32_t> arguments);

    std::vector<Call> Calls() const;
    // The calls of one operation, in order.
    std::vector<Call> Calls(const std::string& operation) const;

    // From now on every call of `operation` throws.
    void Fail(const std::string& operation, Failure failure = Failure::kRuntimeError);
    // Forgets the calls and every failure.
    void Reset();

private:
    PlatformCallRecorder() = default;

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::set<std::string> m_failing_with_runtime_error;
    std::set<std::string> m_failing_otherwise;
};

}  // namespace pnc::platform::exec
