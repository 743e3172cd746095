/*
 * Reports the application's health mode and checkpoints to platform health management, and repeats
 * an alive checkpoint from a thread of its own. Init creates the two platform objects and then
 * starts that thread, so it has to come before the SetHealthMode methods, which otherwise only log
 * a failure. Those methods run their platform calls through ReportGuarded, which turns exceptions
 * into log lines. The alive thread and the stopping side share one flag, guarded by a mutex and
 * paired with a condition variable, so a stop does not have to sit out the rest of a cycle.
 */
#include "app/PHMAliveMonitoring.h"

#include <stdexcept>

#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc {
namespace {

// 60021 is also the supervision entity's id; CheckpointReached takes the two as separate
// arguments, so changing one does not call for changing the other.
constexpr std::uint16_t kCheckpointInit = 60021;
constexpr std::uint16_t kCheckpointMain = 60022;
constexpr std::uint16_t kCheckpointShutdown = 60023;
constexpr std::uint16_t kCheckpointShutdownEnd = 60024;
constexpr std::uint16_t kCheckpointAlive = 60025;

// Runs one health report; a platform exception is logged on `exceptionLog`
// ("<operation> <what>: <text>", without ": <text>" for anything that is not
// a std::runtime_error) and followed by the FAILED! line on `failedLog`.
template <typename Reporting>
void ReportGuarded(const std::string& operation, const std::string& what, ara::log::Logger& exceptionLog,
                   ara::log::Logger& failedLog, Reporting reporting) {
    // A report that succeeds returns inside the try, so the FAILED! line is reached only through a
    // handler. When the first of two platform calls throws, the second is skipped.
    try {
        reporting();
        return;
    } catch (const std::runtime_error& e) {
        exceptionLog.LogInfo() << operation << " " << what << ": " << e.what();
    } catch (...) {
        exceptionLog.LogInfo() << operation << " " << what;
    }
    failedLog.LogInfo() << operation << " FAILED!";
}

}  // namespace

PHMAliveMonitoring::PHMAliveMonitoring(std::chrono::milliseconds aliveCycle)
    : m_phm_client(m_client_name),
      m_logger(ara::log::CreateLogger("PHMM", "PHM Alive monitoring feature")),
      m_alive_cycle(aliveCycle) {}

// The join has to happen in this body: the mutex and the condition variable are declared after the
// thread and so are destroyed before it, while the thread still uses them.
PHMAliveMonitoring::~PHMAliveMonitoring() { StopPhmAliveThread(); }

void PHMAliveMonitoring::Init() {
    if (!m_supervision_entity) {
        m_supervision_entity = std::make_shared<ara::phm::SupervisionEntity>(m_phm_client);
    }
    if (!m_health_channel) {
        m_health_channel = std::make_shared<ara::phm::HealthChannel>(m_phm_client);
    }
    // Both objects exist before the thread starts and are never replaced, so the thread uses the
    // entity without a lock. The stop flag is not cleared here: after a stop, a new thread would
    // leave its loop at once.
    if (m_supervision_entity && m_health_channel && !m_alive_thread.joinable()) {
        m_alive_thread = std::thread([this] {
            pnc::platform::NameThisThread("pnc-phm-alive");
            PhmAliveThread();
        });
    }
}

void PHMAliveMonitoring::SetHealthMode_INIT() {
    const std::string operation = "PHMAliveMonitoring::SetHealthMode_INIT";
    if (!m_supervision_entity || !m_health_channel) {
        m_logger.LogInfo() << operation << " FAILED!";
        return;
    }
    ReportGuarded(operation, "Exception at reporting PHM status in phase INIT", m_logger, m_logger, [this] {
        m_health_channel->SetHealthMode(m_health_channel_id, m_health_mode_INIT);
        m_supervision_entity->CheckpointReached(m_supervision_entity_id, kCheckpointInit);
    });
}

void PHMAliveMonitoring::SetHealthMode_MAIN() {
    const std::string operation = "PHMAliveMonitoring::SetHealthMode_MAIN";
    if (!m_supervision_entity || !m_health_channel) {
        m_logger.LogInfo() << operation << " FAILED!";
        return;
    }
    ReportGuarded(operation, "Exception at reporting PHM status at end of phase INIT", ara::log::DefaultLogger(),
                  m_logger, [this] {
                      // The checkpoint goes out before the mode changes, the reverse of the INIT
                      // and SHUTDOWN reports.
                      m_supervision_entity->CheckpointReached(m_supervision_entity_id, kCheckpointMain);
                      m_health_channel->SetHealthMode(m_health_channel_id, m_health_mode_MAIN);
                  });
}

void PHMAliveMonitoring::SetHealthMode_SHUTDOWN() {
    const std::string operation = "PHMAliveMonitoring::SetHealthMode_SHUTDOWN";
    if (!m_supervision_entity || !m_health_channel) {
        m_logger.LogInfo() << operation << " FAILED!";
        return;
    }
    ReportGuarded(operation, "Exception at reporting PHM status at start of phase SHUTDOWN",
                  ara::log::DefaultLogger(), m_logger, [this] {
                      m_health_channel->SetHealthMode(m_health_channel_id, m_health_mode_SHUTDOWN);
                      m_supervision_entity->CheckpointReached(m_supervision_entity_id, kCheckpointShutdown);
                  });
}

void PHMAliveMonitoring::SetHealthMode_SHUTDOWN_END() {
    const std::string operation = "PHMAliveMonitoring::SetHealthMode_SHUTDOWN_END";
    // Only the entity is checked, because this report sets no health mode.
    if (!m_supervision_entity) {
        m_logger.LogInfo() << operation << " FAILED!";
        return;
    }
    ReportGuarded(operation, "Exception at reporting PHM status at end of phase SHUTDOWN", ara::log::DefaultLogger(),
                  m_logger, [this] {
                      m_supervision_entity->CheckpointReached(m_supervision_entity_id, kCheckpointShutdownEnd);
                  });
}

void PHMAliveMonitoring::StopPhmAliveThread() {
    Write_stopPhmAliveThread(true);
    // The joinable test makes a second stop harmless, such as the destructor's after an explicit
    // one.
    if (m_alive_thread.joinable()) {
        m_alive_thread.join();
    }
}

bool PHMAliveMonitoring::Read_stopPhmAliveThread() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop_alive_thread;
}

void PHMAliveMonitoring::Write_stopPhmAliveThread(bool value) {
    {
        // Setting the flag under the mutex keeps the alive thread from missing the notification
        // between testing the flag and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop_alive_thread = value;
    }
    m_stop_written.notify_all();
}

void PHMAliveMonitoring::PhmAliveThread() {
    while (!Read_stopPhmAliveThread()) {
        try {
            // The first checkpoint goes out at once, before any wait. A failed report is only
            // logged, and the next cycle tries again.
            m_supervision_entity->CheckpointReached(m_supervision_entity_id, kCheckpointAlive);
        } catch (const std::runtime_error& e) {
            m_logger.LogInfo() << "PHMAliveMonitoring::Init thread Exception at reporting PHM checkpoint: "
                               << e.what();
        } catch (...) {
            m_logger.LogInfo() << "PHMAliveMonitoring::Init thread Exception at reporting PHM checkpoint";
        }
        // The cycle's wait ends early only for a stop.
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate also covers a stop written during the report above: the wait then returns
        // immediately. The lock ends with the loop body, before Read_stopPhmAliveThread takes the
        // same non-recursive mutex.
        m_stop_written.wait_for(lock, m_alive_cycle, [this] { return m_stop_alive_thread; });
    }
}

}  // namespace pnc
