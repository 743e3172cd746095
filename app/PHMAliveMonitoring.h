#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/exec/HealthChannel.h"
#include "platform/exec/Phm_client.h"
#include "platform/exec/SupervisionEntity.h"
#include "platform/log/Logger.h"

namespace pnc {

// Reports the application's health mode and checkpoints to platform health
// management (entity 60021, channel 1) and keeps an alive thread that reports
// checkpoint 60025 once per alive cycle. Platform failures are caught and
// logged; none reaches the caller.
class PHMAliveMonitoring {
public:
    static constexpr std::chrono::milliseconds kAliveCycle{500};

    explicit PHMAliveMonitoring(std::chrono::milliseconds aliveCycle = kAliveCycle);
    // Stops and joins the alive thread, so that leaving a scope early (an
    // exception during start-up) never destroys a running thread.
    ~PHMAliveMonitoring();
    PHMAliveMonitoring(const PHMAliveMonitoring&) = delete;
    PHMAliveMonitoring& operator=(const PHMAliveMonitoring&) = delete;

    // Creates the supervision entity and the health channel where missing and,
    // once both exist, starts the alive thread (only one ever runs).
    void Init();

    // Each logs a FAILED! line when the entity or channel it needs is missing
    // or the platform throws.
    void SetHealthMode_INIT();
    void SetHealthMode_MAIN();
    void SetHealthMode_SHUTDOWN();
    void SetHealthMode_SHUTDOWN_END();

    // Wakes the alive thread from its wait and joins it; no alive checkpoint
    // follows it.
    void StopPhmAliveThread();

    bool Read_stopPhmAliveThread() const;
    void Write_stopPhmAliveThread(bool value);

private:
    void PhmAliveThread();

    const std::string m_client_name{"PnC__TOLV1_Sys_Adaptive_01"};
    const std::uint16_t m_supervision_entity_id{60021};
    const std::uint16_t m_health_channel_id{1};
    const std::uint32_t m_health_mode_INIT{1};
    const std::uint32_t m_health_mode_MAIN{2};
    const std::uint32_t m_health_mode_SHUTDOWN{3};
    bool m_stop_alive_thread{false};
    std::thread m_alive_thread;
    std::shared_ptr<ara::phm::SupervisionEntity> m_supervision_entity;
    std::shared_ptr<ara::phm::HealthChannel> m_health_channel;
    ara::phm::Phm_client m_phm_client;
    // Guards m_stop_alive_thread only; never held across a platform call, and
    // released while the alive thread waits for its next cycle.
    mutable std::mutex m_mutex;
    // Ends that wait when the flag is set.
    std::condition_variable m_stop_written;
    ara::log::Logger& m_logger;
    const std::chrono::milliseconds m_alive_cycle;
};

}  // namespace pnc
