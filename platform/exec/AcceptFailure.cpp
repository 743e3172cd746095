/*
 * Sorts the errno value of a failed accept() by what it affects: one connection, the supply of
 * resources or the listener.
 */
#include "platform/exec/AcceptFailure.h"

#include <cerrno>

namespace pnc::platform {

AcceptFailure ClassifyAcceptFailure(int error) {
    switch (error) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return AcceptFailure::kOutOfResources;
        case EBADF:
        case ENOTSOCK:
        case EINVAL:
        case EOPNOTSUPP:
        case EFAULT:
            return AcceptFailure::kListenerUnusable;
        // Takes in codes such as EINTR, ECONNABORTED and EAGAIN, after which the listener still
        // works.
        default:
            return AcceptFailure::kConnectionOnly;
    }
}

}  // namespace pnc::platform
