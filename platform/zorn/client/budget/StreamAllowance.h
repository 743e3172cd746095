#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/zorn/client/budget/ReadAllowance.h"
#include "platform/zorn/client/budget/ReadBudget.h"

namespace zorn::detail {

// What one event stream may read from its peer: its share of the client's
// ReadBudget, each byte read counting one unit, each event handed on
// kEventUnits more and each connection opened kConnectionUnits. While a
// connection opens (up to its first event, the state of the object) the
// stream reads small pieces, whatever its share holds, until the share owes
// `openingOverdraft` units, so that a head and a first event within the
// client's caps are read whole and little more, and the share never owes
// more than that. Once open it takes no more than its share holds: a peer
// that sends more finds the stream over it. A plain read of the object's
// state is paid as an opening is, from what the share grew back.
class StreamAllowance : public ReadAllowance {
public:
    static constexpr std::size_t kEventUnits = 4096;
    static constexpr std::size_t kConnectionUnits = 4096;
    // The largest receive of a connection that opens.
    static constexpr std::size_t kOpeningPiece = 512;

    StreamAllowance(std::shared_ptr<ReadBudget> budget, std::size_t openingOverdraft);

    // A connection starts to open, and is paid for.
    void Opening();
    // Plain reads of the object's state are paid from what the share grows
    // back from now on: they never leave it owing more than it owes now.
    void ReadStateFromGrowth();
    // Whether the share grew back enough since ReadStateFromGrowth to pay a
    // plain read of the state: a connection, a small answer and its event.
    bool CoversAStateRead();
    // How long the share takes to grow back a plain read of the state, at
    // the rate it grows back now.
    ReadBudget::Clock::duration GrowsAStateReadIn() const;
    // Whether the connection has handed its first event on.
    bool IsOpen() const { return m_open; }
    // Counts an event to hand on; false when the open stream's share does
    // not cover it, and the stream is over its share. The first event of a
    // connection is always taken, and the connection is open with it.
    bool TakeEvent();
    // Whether the connection went over what it may read.
    bool IsOver() const { return m_over; }
    // How long until the share owes nothing.
    ReadBudget::Clock::duration UntilRepaid();
    // What the share grows back a second.
    std::size_t UnitsPerSecond() const { return m_share.UnitsPerSecond(); }

    std::size_t Room(std::size_t wanted) override;
    bool Took(std::size_t bytes) override;

private:
    // What the share may fall to: the overdraft while opening, nothing once
    // open.
    std::int64_t Floor() const;

    // What a plain read of the state costs: its connection, a small answer
    // and its event.
    static constexpr std::size_t kStateReadUnits = kConnectionUnits + kEventUnits + kOpeningPiece;

    ReadBudget::Share m_share;
    const std::int64_t m_openingOverdraft;
    // What plain reads of the state leave the share at least.
    std::int64_t m_stateReadFloor = 0;
    bool m_open = false;
    bool m_over = false;
};

}  // namespace zorn::detail
