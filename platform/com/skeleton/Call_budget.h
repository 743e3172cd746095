#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

namespace rin::com::someip {

// Bounds the calls of one service that wait for or run in their handler, in
// number and in payload bytes, so that a stuck handler and a flood of calls
// cannot make the process grow without end.
class Call_budget : public std::enable_shared_from_this<Call_budget> {
public:
    // A taken share of the budget; given back when the last copy goes.
    using Share = std::shared_ptr<void>;

    Call_budget(std::size_t maxCalls, std::size_t maxBytes);

    // A share for one call of `bytes`; empty when the budget is spent.
    Share Take(std::size_t bytes);

private:
    void GiveBack(std::size_t bytes);

    const std::size_t m_maxCalls;
    const std::size_t m_maxBytes;
    std::mutex m_mutex;
    std::size_t m_calls = 0;
    std::size_t m_bytes = 0;
};

}  // namespace rin::com::someip
