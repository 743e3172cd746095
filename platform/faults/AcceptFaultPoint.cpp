#include "platform/faults/AcceptFaultPoint.h"

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <string>

#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

int ErrorNamed(const std::string& name) {
    static const struct {
        const char* name;
        int error;
    } kErrors[] = {{"EMFILE", EMFILE},   {"ENFILE", ENFILE},   {"ENOBUFS", ENOBUFS},   {"ENOMEM", ENOMEM},
                   {"EPERM", EPERM},     {"EPROTO", EPROTO},   {"ECONNABORTED", ECONNABORTED},
                   {"EBADF", EBADF},     {"EINVAL", EINVAL},   {"ENOTSOCK", ENOTSOCK}};
    for (const auto& known : kErrors) {
        if (name == known.name) {
            return known.error;
        }
    }
    return EIO;
}

}  // namespace

int AcceptFaultPoint::NextError() {
    const std::string plan = Settings::TestFailAccept();
    if (plan.empty()) {
        return 0;
    }
    static std::mutex mutex;
    static std::string current;
    static std::size_t used = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    if (plan != current) {
        current = plan;
        used = 0;
    }
    std::size_t start = 0;
    for (std::size_t index = 0; index < used && start != std::string::npos; ++index) {
        start = plan.find(',', start);
        start = start == std::string::npos ? start : start + 1;
    }
    if (start == std::string::npos || start >= plan.size()) {
        return 0;
    }
    ++used;
    return ErrorNamed(plan.substr(start, plan.find(',', start) - start));
}

}  // namespace pnc::platform
