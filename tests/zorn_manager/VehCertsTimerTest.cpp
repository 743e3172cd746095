#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/log/CaptureSink.h"
#include "platform/log/Logging.h"
#include "tests/common/BoundedThread.h"
#include "zorn_manager/VehCertsTimer.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_zorn::resource_handlers::VehCertsTimer;
using pnc::test::Eventually;

// An action that throws, as a date computation on a date it cannot take does: the exception is logged
// at error level with the timer's name, and the timer runs its next action.
TEST(VehCertsTimer, AnActionThatThrowsIsLoggedWithTheTimersNameAndTheTimerGoesOn) {
    ara::log::CaptureSink capture;
    std::recursive_mutex owner;
    VehCertsTimer timer(owner, ara::log::CreateLogger("VCTT", "Vehicle certificate timer test"),
                        "[VehicleCertsHandler] m_idleCreateVehicleCertifTimer");
    const std::string failed =
        "[VehicleCertsHandler] m_idleCreateVehicleCertifTimer FAILED - exception: Day of month is not valid for year";
    {
        std::lock_guard<std::recursive_mutex> lock(owner);
        timer.Start(10ms, [] { throw std::out_of_range("Day of month is not valid for year"); });
    }
    ASSERT_TRUE(Eventually([&] { return capture.Contains(failed); }));
    std::atomic<bool> ran{false};
    {
        std::lock_guard<std::recursive_mutex> lock(owner);
        timer.Start(10ms, [&] { ran = true; });
    }
    EXPECT_TRUE(Eventually([&] { return ran.load(); }));
    for (const auto& line : capture.Lines()) {
        if (line.text == failed) {
            EXPECT_EQ(line.level, ara::log::LogLevel::kError);
        }
    }
}

}  // namespace
