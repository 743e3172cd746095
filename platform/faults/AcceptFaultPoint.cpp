/*
 * Hands out the errors of a comma-separated plan, one per call and in order. The plan is copied
 * from the settings at construction, and a cursor moves past one name each time until the text is
 * used up.
 */
#include "platform/faults/AcceptFaultPoint.h"

#include <cerrno>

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
    // A name not in the table still fails the accept, as EIO.
    return EIO;
}

}  // namespace

AcceptFaultPoint::AcceptFaultPoint() : m_plan(Settings::TestFailAccept()) {}

int AcceptFaultPoint::NextError() {
    if (m_next >= m_plan.size()) {
        return 0;
    }
    const std::size_t comma = m_plan.find(',', m_next);
    const std::string name = m_plan.substr(m_next, comma == std::string::npos ? std::string::npos : comma - m_next);
    // With "EPERM,EBADF" the cursor goes 0, 6, 11: two errors, then 0 from there on.
    m_next = comma == std::string::npos ? m_plan.size() : comma + 1;
    return ErrorNamed(name);
}

}  // namespace pnc::platform
