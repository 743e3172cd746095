/*
 * Runs follow periodically on a separate thread, where the timer is started and where each
 * exception derived from std::exception is caught and logged.
 */
#include "zorn_manager/StandingChangesFollower.h"

#include <exception>
#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_zorn::mngr {

StandingChangesFollower::StandingChangesFollower(std::chrono::milliseconds period, std::function<void()> follow)
    : m_thread([this, period, follow = std::move(follow)] {
          m_timer.Start(period, [&follow] {
              try {
                  follow();
              } catch (const std::exception& e) {
                  ara::log::CreateLogger("ZORN_MNG", "PnC Zorn manager").LogError()
                      << "[Zorn_Mngr] The retry of standing token changes failed: " << e.what();
              }
          });
      }) {}

StandingChangesFollower::~StandingChangesFollower() {
    // Stop comes before the join because the thread ends only when Start returns.
    m_timer.Stop();
    m_thread.join();
}

}  // namespace pnc::pnc_zorn::mngr
