#pragma once

namespace pnc::platform {

// What a failed accept() means for the socket that listens, so that every
// server of the process reacts alike.
enum class AcceptFailure {
    // Only the connection at hand is lost (the peer left, a signal came, a
    // protocol error): go on with the next one.
    kConnectionOnly,
    // The process or the system is short of descriptors or memory: the next
    // accept fails the same way until some are freed, so wait before it.
    kOutOfResources,
    // The listening socket itself can no longer be used: listen anew.
    kListenerUnusable,
};

AcceptFailure ClassifyAcceptFailure(int error);

}  // namespace pnc::platform
