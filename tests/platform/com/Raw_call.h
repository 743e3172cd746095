#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/proxy/Call_result.h"
#include "platform/com/proxy/Service_consumer.h"
#include "tests/platform/com/Latch.h"

namespace pnc::test_service {

// Calls the method with the payload as it stands, bytes in, answer out. Without an answer
// within Latch::kBound the test fails and the result is E_TIMEOUT.
inline rin::com::someip::Call_result CallRaw(rin::com::someip::Service_consumer& consumer, std::uint16_t methodId,
                                             std::vector<std::uint8_t> payload) {
    using rin::com::someip::Call_result;
    // Shared with the callback: an answer that comes after the wait has given up must still find its promise.
    auto result = std::make_shared<std::promise<Call_result>>();
    auto future = result->get_future();
    consumer.Call(methodId, std::move(payload), [result](Call_result outcome) { result->set_value(std::move(outcome)); });
    if (future.wait_for(Latch::kBound) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        return Call_result{rin::com::someip::Return_code::E_TIMEOUT, {}};
    }
    return future.get();
}

}  // namespace pnc::test_service
