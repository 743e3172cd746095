#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "tests/common/HeapInUse.h"

namespace pnc::test {

// The largest heap in use while it lives, sampled every few milliseconds.
class HeapPeak {
public:
    HeapPeak() : m_start(HeapInUse()), m_peak(m_start), m_sampler([this] { Sample(); }) {}
    ~HeapPeak() { Stop(); }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // How far the heap grew above its start at most.
    std::size_t Growth() {
        Stop();
        return m_peak > m_start ? m_peak - m_start : 0;
    }

private:
    void Sample() {
        while (!m_stop) {
            m_peak = std::max<std::size_t>(m_peak, HeapInUse());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void Stop() {
        m_stop = true;
        if (m_sampler.joinable()) {
            m_sampler.join();
        }
        m_peak = std::max<std::size_t>(m_peak, HeapInUse());
    }

    const std::size_t m_start;
    std::atomic<std::size_t> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_sampler;
};

}  // namespace pnc::test
