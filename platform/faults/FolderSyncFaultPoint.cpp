/*
 * Passes on what the settings say, asked anew at each call.
 */
#include "platform/faults/FolderSyncFaultPoint.h"

#include "platform/settings/Settings.h"

namespace pnc::platform {

bool FolderSyncFaultPoint::Fails() { return Settings::TestFailFolderSync(); }

}  // namespace pnc::platform
