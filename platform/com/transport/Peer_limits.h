#pragma once

#include <chrono>
#include <cstddef>

namespace rin::com::someip {

// What one peer, or many, may hold of a service instance: the limits that
// keep the layer up, bounded and answering under broken or hostile peers.
struct Peer_limits {
    // Open connections of one endpoint. When a further one comes, the oldest that has not yet sent a
    // complete message is closed to make room for it; when every open one has, the new one is closed at once.
    std::size_t maxConnections = 64;
    // A peer must send its first complete message within this time of connecting, or its connection is
    // closed: a connection that says nothing only holds a slot.
    std::chrono::milliseconds firstMessageTimeout{5000};
    // A peer that has begun a message must complete it within this time, or
    // its connection is closed.
    std::chrono::milliseconds readTimeout{5000};
    // Calls of one service waiting for or inside their handler, and their
    // payload bytes; a call beyond is answered E_NOT_READY.
    std::size_t maxQueuedCalls = 64;
    std::size_t maxQueuedCallBytes = 16 * 1024 * 1024;
};

}  // namespace rin::com::someip
