#include "platform/faults/TokenSyncFaultPoint.h"

#include "platform/settings/Settings.h"

namespace pnc::platform {

bool TokenSyncFaultPoint::Fails() { return Settings::TestFailTokenSync(); }

}  // namespace pnc::platform
