#pragma once

#include <optional>
#include <string>

#include "platform/pkcs11/SoftHsmTokenLock.h"

namespace pnc {

// The process's hold on its token folder (SoftHsmTokenStore::LockAndMend),
// taken before anything loads the PKCS#11 module and kept while the object
// lives: a second pnc-app on the same token, from whatever data folder, would
// change the token behind this one's back.
class TokenFolderClaim {
public:
    // Takes the hold for the module of the settings. False, with the reason
    // ("the token folder F is in use by process P", or "... is a copy of the
    // token folder D, which process P holds"), when another process holds it. A folder that cannot be locked is a warn line and the process
    // goes on without the hold (SoftHSM2 could not write there either); a
    // folder outside the data folder is a warn line naming both. A module
    // that keeps no token folder is no claim, and nothing is said.
    bool Take(std::string& reason);

private:
    std::optional<platform::SoftHsmTokenLock> m_lock;
};

}  // namespace pnc
