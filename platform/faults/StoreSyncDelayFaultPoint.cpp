/*
 * Blocks the calling thread for the milliseconds the setting gives, and returns at once when it
 * gives none.
 */
#include "platform/faults/StoreSyncDelayFaultPoint.h"

#include <chrono>
#include <thread>

#include "platform/settings/Settings.h"

namespace pnc::platform {

void StoreSyncDelayFaultPoint::Wait() {
    if (const auto delay = Settings::TestSlowStoreSync()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(*delay));
    }
}

}  // namespace pnc::platform
