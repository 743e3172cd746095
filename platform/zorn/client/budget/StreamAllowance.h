#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/zorn/client/budget/ReadAllowance.h"
#include "platform/zorn/client/budget/ReadBudget.h"

namespace zorn::detail {

// What one event stream may read from its peer: its share of the client's
// ReadBudget, each byte read counting one unit, each event handed on what
// handing it on cost (a unit for each kCpuTimePerUnit of the stream thread's
// CPU time) and each connection opened what making it and reading its
// answer's head took, at least kConnectionUnits. While a connection opens
// (up to its first event, the state of the object) the stream reads
// whatever its share holds, until the share owes `openingOverdraft` units,
// in pieces no larger than what it read of the opening so far (kOpeningPiece
// at first), so that a head and a first event within the client's caps are
// read whole and little more (at most as much again), and the share
// never owes more than that; an opening padded up to the overdraft costs
// some dozen receives, not one for each kOpeningPiece, which a loaded
// machine would stretch into seconds. Once open it takes no more than its
// share holds beyond what it owed as it opened (when it opened owing, a
// piece beyond that, kOpeningPiece, for an update that follows the first
// event at once), and once the share has repaid that, no more than it holds:
// a peer that sends more finds the stream over it (a receive takes a piece
// at least, so by a piece at most), and a stream that opened owing is
// followed at the rate its share grows back.
// Handing events on, which is counted once it is done, may cost more than
// the share holds (a change that goes through the whole process): the share
// then owes that as well, up to the same overdraft, and the stream is
// followed at the rate its share grows back until it repaid it. A
// plain read of the object's state is paid from what the share grew back
// since the stream began to read the state so, and reads no further: it
// never leaves the share owing more than it owed then.
class StreamAllowance : public ReadAllowance {
public:
    static constexpr std::size_t kConnectionUnits = 4096;
    // The CPU time of handing an event on that counts a unit: the budget's
    // 262144 units a second pay at most 26 ms of it.
    static constexpr std::chrono::nanoseconds kCpuTimePerUnit{100};
    // The first receive of a connection that opens, and of a plain read;
    // the least of any receive.
    static constexpr std::size_t kOpeningPiece = 512;

    StreamAllowance(std::shared_ptr<ReadBudget> budget, std::size_t openingOverdraft);

    // A connection starts to open, and is paid for.
    void Opening();
    // The connection was made and its answer's head read, which took
    // `cpuTime` of the stream thread's CPU time: a connection costs that, at
    // least kConnectionUnits.
    void Connected(std::chrono::nanoseconds cpuTime);
    // Plain reads of the object's state are paid from what the share grows
    // back from now on: they never leave it owing more than it owes now.
    void ReadStateFromGrowth();
    // Whether the share grew back enough since ReadStateFromGrowth to pay a
    // plain read of the state: a connection and a small answer.
    bool CoversAStateRead();
    // How long the share takes to grow back a plain read of the state, at
    // the rate it grows back now.
    ReadBudget::Clock::duration GrowsAStateReadIn() const;
    // A plain read of the state starts, and its connection is paid for: it
    // reads no more than the share grew back since ReadStateFromGrowth.
    void ReadingState();
    // Whether the connection has handed its first event on.
    bool IsOpen() const { return m_mode == Mode::kOpen; }
    // Whether an event may be handed on: the first of a connection always,
    // any other while the open stream's share has something left; else the
    // stream is over its share.
    bool MayTakeEvent();
    // Counts what handing events on cost; the first event of a connection
    // that opens opens it. The share of an open stream may owe that, up to
    // the overdraft.
    void TookEvent(std::chrono::nanoseconds cpuTime);
    // Whether the connection went over what it may read.
    bool IsOver() const { return m_over; }
    // Whether the connection began to open while the share owed, so that it
    // could read less than the overdraft.
    bool OpenedOwing() const { return m_openedOwing; }
    // How long until the share owes nothing.
    ReadBudget::Clock::duration UntilRepaid();
    // What the share grows back a second.
    std::size_t UnitsPerSecond() const { return m_share.UnitsPerSecond(); }

    std::size_t Room(std::size_t wanted) override;
    bool Took(std::size_t bytes) override;

private:
    enum class Mode { kOpening, kOpen, kReadingState };

    // What the share may fall to now.
    std::int64_t Floor() const;
    // Gives what the share holds: an open stream's share that owes nothing
    // any more may owe nothing from then on.
    std::int64_t Counted(std::int64_t held);
    // Counts what the share holds after a spend.
    void Spent(std::int64_t held);

    // What a plain read of the state costs before its event: its connection
    // and a small answer.
    static constexpr std::size_t kStateReadUnits = kConnectionUnits + kOpeningPiece;

    ReadBudget::Share m_share;
    const std::int64_t m_openingOverdraft;
    Mode m_mode = Mode::kOpening;
    // What an open stream's share may fall to: what it owed as it opened or
    // after handing events on, nothing once it repaid that.
    std::int64_t m_openFloor = 0;
    // What plain reads of the state leave the share at least.
    std::int64_t m_stateReadFloor = 0;
    bool m_over = false;
    bool m_openedOwing = false;
    // What a connection that opens, or a plain read, has read so far.
    std::size_t m_readBeforeOpen = 0;
};

}  // namespace zorn::detail
