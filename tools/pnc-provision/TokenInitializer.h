#pragma once

#include <ostream>
#include <string>

#include "tools/pnc-provision/ProvisioningFolder.h"

namespace pnc::provisioning {

// Initialises a token of the module that SOFTHSM2_CONF configures: label, a
// random security officer PIN, and the user PIN of the folder. The SO PIN is
// kept in the folder (mode 0600) from before the initialisation until the
// user PIN is set, and no longer: a run cut in between sets the user PIN with
// it.
class TokenInitializer {
public:
    // Reports one line: "created token ...", "kept token ...", or "mended
    // token ..." saying what an earlier run left undone. Throws
    // std::runtime_error when the token cannot be opened or initialised, or
    // lacks a user PIN that nothing kept can set.
    static void EnsureToken(const std::string& token_label, const ProvisioningFolder& folder, std::ostream& report);
};

}  // namespace pnc::provisioning
