#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

namespace ara::log {

// Keeps a flood of alike lines (faults of peers, refused connections) from
// filling the log: the first line of a window is written, the rest of that
// window are only counted, and the count goes with the next line written.
class LogThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kDefaultWindow{1};

    explicit LogThrottle(std::chrono::milliseconds window = kDefaultWindow);

    // Whether a line may be written now: nothing while the window of the last
    // written line lasts (the line is counted), else how many lines were held
    // back since the last one written.
    std::optional<std::size_t> Admit();

    // What a written line adds to say how many were held back before it:
    // " (<count> more before it)", nothing when none were.
    static std::string HeldBackNote(std::size_t heldBack);

private:
    const std::chrono::milliseconds m_window;
    std::mutex m_mutex;
    std::optional<Clock::time_point> m_lastWritten;
    std::size_t m_heldBack = 0;
};

}  // namespace ara::log
