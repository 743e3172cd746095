/*
 * Keeps one process-wide, mutex-guarded list of calls, together with the operations that are set
 * to throw. Record checks those sets before it appends, so the list holds accepted calls only, in
 * the order in which they took the lock.
 */
#include "platform/exec/PlatformCallRecorder.h"

#include <stdexcept>
#include <utility>

namespace pnc::platform::exec {
namespace {

// Not derived from std::exception: stands for any other failure of the platform.
struct PlatformFailure {};

}  // namespace

PlatformCallRecorder& PlatformCallRecorder::Instance() {
    // Never destroyed: the alive thread of a process may still report while statics go.
    static auto* recorder = new PlatformCallRecorder;
    return *recorder;
}

void PlatformCallRecorder::Record(const std::string& operation, std::vector<std::uint32_t> arguments) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // This set is checked first: an operation made to fail in both ways throws std::runtime_error.
    if (m_failing_with_runtime_error.count(operation) != 0) {
        throw std::runtime_error(operation + " refused by the platform");
    }
    if (m_failing_otherwise.count(operation) != 0) {
        throw PlatformFailure{};
    }
    m_calls.push_back(Call{operation, std::move(arguments)});
}

std::vector<PlatformCallRecorder::Call> PlatformCallRecorder::Calls() const {
    // The result is a copy made under the lock, so later calls do not change it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<PlatformCallRecorder::Call> PlatformCallRecorder::Calls(const std::string& operation) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Call> selected;
    for (const Call& call : m_calls) {
        if (call.operation == operation) {
            selected.push_back(call);
        }
    }
    return selected;
}

void PlatformCallRecorder::Fail(const std::string& operation, Failure failure) {
    // Adds to one set without clearing the other, so a second Fail with another kind does not
    // replace the first; Reset clears both.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failure == Failure::kRuntimeError) {
        m_failing_with_runtime_error.insert(operation);
    } else {
        m_failing_otherwise.insert(operation);
    }
}

void PlatformCallRecorder::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_failing_with_runtime_error.clear();
    m_failing_otherwise.clear();
}

}  // namespace pnc::platform::exec
