#pragma once

namespace pnc::privacysetup_peer {

// The peer's service description (privacysetup_service.json, built in).
const char* ServiceDescriptionText();

}  // namespace pnc::privacysetup_peer
