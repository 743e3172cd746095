/*
 * Asks the token store for a lock on the folder of the configured PKCS#11 module and keeps it in
 * the claim object. Take tests the outcome in order: no lock object, folder in use, not held, then
 * location; only the second makes it return false.
 */
#include "app/pnc-app/TokenFolderClaim.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/log/Logging.h"
#include "platform/pkcs11/SoftHsmTokenStore.h"
#include "platform/settings/Settings.h"

namespace pnc {
namespace {

ara::log::Logger& MainLogger() { return ara::log::CreateLogger("MAIN", "PnC main"); }

// Whether `folder` lies in `data` once links and dots are resolved.
bool Inside(const std::string& folder, const std::string& data) {
    std::error_code folderError;
    std::error_code dataError;
    const auto resolvedFolder = std::filesystem::weakly_canonical(folder, folderError);
    const auto resolvedData = std::filesystem::weakly_canonical(data, dataError);
    // A path that cannot be resolved counts as outside, so doubt leads to the warning rather than
    // to silence.
    if (folderError || dataError) {
        return false;
    }
    // For data /var/lib/pnc, the folder /var/lib/pnc/tokens gives "tokens" and is inside;
    // /var/lib/pnc2 gives "../pnc2" and is outside, though a plain prefix test would accept it.
    // The data folder itself gives "." and counts as inside.
    const auto relative = resolvedFolder.lexically_relative(resolvedData);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool TokenFolderClaim::Take(std::string& reason) {
    auto lock = platform::SoftHsmTokenStore::LockAndMend(platform::Settings::Pkcs11Module());
    if (!lock) {
        return true;
    }
    // Moved into the member so that the hold outlasts this call; left in the local variable it
    // would end with Take.
    m_lock.emplace(std::move(*lock));
    if (m_lock->InUse()) {
        reason = m_lock->InUseText();
        return false;
    }
    if (!m_lock->Held()) {
        MainLogger().LogWarn() << "PnC Main: the token folder " << m_lock->Folder() << " cannot be held for this "
                               << "process alone (" << m_lock->Problem() << "); going on without the hold";
    }
    const std::string data = platform::Settings::DataDir();
    if (!Inside(m_lock->Folder(), data)) {
        MainLogger().LogWarn() << "PnC Main: the token folder " << m_lock->Folder()
                               << " lies outside the data folder " << data
                               << ": a copy of the data folder would use the same token";
    }
    return true;
}

}  // namespace pnc
