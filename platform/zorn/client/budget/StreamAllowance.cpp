#include "platform/zorn/client/budget/StreamAllowance.h"

#include <algorithm>

namespace zorn::detail {

using Clock = ReadBudget::Clock;

StreamAllowance::StreamAllowance(std::shared_ptr<ReadBudget> budget, std::size_t openingOverdraft)
    : m_share(std::move(budget), Clock::now()), m_openingOverdraft(static_cast<std::int64_t>(openingOverdraft)) {}

void StreamAllowance::Opening() {
    m_mode = Mode::kOpening;
    m_over = false;
    m_readBeforeOpen = 0;
    m_openedOwing = m_share.Spend(kConnectionUnits, Clock::now()) < 0;
}

void StreamAllowance::Connected(std::chrono::nanoseconds cpuTime) {
    const auto units = static_cast<std::size_t>(cpuTime / kCpuTimePerUnit);
    if (units > kConnectionUnits) {
        Spent(m_share.Spend(units - kConnectionUnits, Clock::now()));
    }
}

void StreamAllowance::ReadStateFromGrowth() {
    // A piece above what the share holds now: a receive may take a piece
    // beyond what is left, and the share then still holds what it did.
    m_stateReadFloor = m_share.Held(Clock::now()) + static_cast<std::int64_t>(kOpeningPiece);
}

bool StreamAllowance::CoversAStateRead() {
    return m_share.Held(Clock::now()) - static_cast<std::int64_t>(kStateReadUnits) >= m_stateReadFloor;
}

Clock::duration StreamAllowance::GrowsAStateReadIn() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(kStateReadUnits) / static_cast<double>(m_share.UnitsPerSecond())));
}

void StreamAllowance::ReadingState() {
    m_mode = Mode::kReadingState;
    m_over = false;
    m_readBeforeOpen = 0;
    m_share.Spend(kConnectionUnits, Clock::now());
}

std::int64_t StreamAllowance::Floor() const {
    switch (m_mode) {
        case Mode::kOpening:
            return -m_openingOverdraft;
        case Mode::kOpen:
            return m_openFloor;
        case Mode::kReadingState:
            break;
    }
    return m_stateReadFloor;
}

std::int64_t StreamAllowance::Counted(std::int64_t held) {
    if (m_mode == Mode::kOpen && held >= 0) {
        m_openFloor = 0;
    }
    return held;
}

void StreamAllowance::Spent(std::int64_t held) { m_over = m_over || Counted(held) < Floor(); }

std::size_t StreamAllowance::Room(std::size_t wanted) {
    // A receive takes a piece at least, whatever the share holds: a peer
    // that sends faster than the share grows back then goes over it at once,
    // rather than being read in pieces as small as what grew back since the
    // last receive, a system call for every few bytes on a busy machine.
    const std::int64_t left = Counted(m_share.Held(Clock::now())) - Floor();
    const auto room = static_cast<std::size_t>(std::max(left, static_cast<std::int64_t>(kOpeningPiece)));
    if (m_mode != Mode::kOpen) {
        // Pieces grow with what was read, so that the reading goes no further
        // past the first event than the bytes that carried it.
        return std::min({wanted, room, std::max(m_readBeforeOpen, kOpeningPiece)});
    }
    return std::min(wanted, room);
}

bool StreamAllowance::Took(std::size_t bytes) {
    if (m_mode != Mode::kOpen) {
        m_readBeforeOpen += bytes;
    }
    Spent(m_share.Spend(bytes, Clock::now()));
    return !m_over;
}

bool StreamAllowance::MayTakeEvent() {
    if (m_mode == Mode::kOpen && Counted(m_share.Held(Clock::now())) <= Floor()) {
        m_over = true;
    }
    return !m_over;
}

void StreamAllowance::TookEvent(std::chrono::nanoseconds cpuTime) {
    const auto units = static_cast<std::size_t>(cpuTime / kCpuTimePerUnit);
    const std::int64_t held = m_share.Spend(units, Clock::now());
    if (m_mode == Mode::kOpening) {
        m_mode = Mode::kOpen;
        // A stream that opened owing may read a piece beyond what it owed
        // then: an update that follows its first event at once, before the
        // share grew anything back, is handed on rather than dropped with the
        // stream, which would keep it back a pause. No more than the
        // overdraft is owed for that piece.
        m_openFloor = held < 0 ? std::min(held, std::max(held - static_cast<std::int64_t>(kOpeningPiece),
                                                         -m_openingOverdraft))
                               : 0;
        return;
    }
    if (m_mode == Mode::kOpen) {
        // Handing events on may cost more than the share held, as an opening
        // may: the share then owes that, up to the overdraft, and the stream
        // reads no more than what it grows back.
        m_openFloor = std::min(m_openFloor, std::max(held, -m_openingOverdraft));
    }
    Spent(held);
}

Clock::duration StreamAllowance::UntilRepaid() { return m_share.UntilRepaid(Clock::now()); }

}  // namespace zorn::detail
