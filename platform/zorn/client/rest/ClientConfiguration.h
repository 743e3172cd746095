#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/zorn/common/detail/AcceptedRange.h"

namespace ara::rest {

// How a client reaches its services, from its JSON configuration file, e.g.
//   {"registries": ["http://127.0.0.1:8300"], "requestTimeoutMs": 3000,
//    "streamTimeoutMs": 10000, "reconnectIntervalMs": 1000}
// "registries" are the zorn servers whose service lists the client reads.
// The caps keep a server that never stops talking from filling the client's
// memory or holding its threads.
struct ClientConfiguration {
    std::vector<std::string> registries;
    // Connecting and each request.
    std::chrono::milliseconds requestTimeout{3000};
    // An event stream silent this long is taken as lost; longer than the
    // servers' heartbeat.
    std::chrono::milliseconds streamTimeout{10000};
    // Pause between attempts to restore a lost event stream, doubled for
    // each attempt in a row that failed as it opened (see EventStream), and
    // before a stream dropped for reading more than its share is read afresh.
    std::chrono::milliseconds reconnectInterval{1000};
    // An answer whose body is larger, as it comes over the wire or once
    // decoded, is dropped, and so is an event stream with a longer line.
    std::size_t maxAnswerBytes = 1048576;
    // An answer or event stream whose header block (status line included) is
    // larger is dropped.
    std::size_t maxHeaderBytes = 65536;
    // An answer must come whole, and an event stream its header block, within
    // this time from the request.
    std::chrono::milliseconds answerTimeout{10000};
    // How many elements of a resource a client follows with a subscription
    // at most; the rest are listed but not followed.
    std::size_t maxFollowedElements = 64;
    // How many services a registry of the client follows at most; services
    // listed beyond them are not followed.
    std::size_t maxFollowedServices = 64;

    // The values that the caps of an answer accept.
    static constexpr zorn::detail::AcceptedRange kAnswerBytesAccepted{1024, 1 << 30};
    static constexpr zorn::detail::AcceptedRange kHeaderBytesAccepted{1024, 1 << 24};

    // Throws std::runtime_error when the file is missing, unreadable or holds
    // a bad value.
    static ClientConfiguration Load(const std::string& path);
};

}  // namespace ara::rest
