#include "platform/faults/RemovalFaultPoint.h"

#include <atomic>

#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

std::atomic<unsigned long> g_token_removals{0};

}  // namespace

bool RemovalFaultPoint::RefusesTokenRemoval() {
    const auto refused = Settings::TestRefuseTokenRemoval();
    return refused && g_token_removals.fetch_add(1) + 1 == *refused;
}

bool RemovalFaultPoint::FailsStoreRemoval() { return Settings::TestFailStoreRemoval(); }

}  // namespace pnc::platform
