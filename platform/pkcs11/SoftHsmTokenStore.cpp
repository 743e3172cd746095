#include "platform/pkcs11/SoftHsmTokenStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/log/Logging.h"
#include "platform/pkcs11/SoftHsmConfiguration.h"
#include "platform/pkcs11/SoftHsmTokenFolder.h"
#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

ara::log::Logger& TokenFilesLogger() { return ara::log::CreateLogger("SHSM", "SoftHSM2 token files"); }

}  // namespace

std::optional<SoftHsmTokenLock> SoftHsmTokenStore::LockAndMend(const std::string& module_path) {
    const auto directory = SoftHsmConfiguration::TokenDirectory(module_path);
    if (!directory) {
        return std::nullopt;
    }
    SoftHsmTokenLock lock(*directory);
    if (lock.Held()) {
        Mend(lock);
    }
    return lock;
}

void SoftHsmTokenStore::Mend(const SoftHsmTokenLock& held) {
    if (!held.Held()) {
        return;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator entry(held.Folder(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_directory(error)) {
            SoftHsmTokenFolder(entry->path().string()).Mend(TokenFilesLogger());
        }
    }
}

void SoftHsmTokenStore::Sync() {
    const auto directory = SoftHsmConfiguration::TokenDirectory(Settings::Pkcs11Module());
    if (!directory) {
        return;
    }
    const int folder = ::open(directory->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::syncfs(folder) != 0) {
        TokenFilesLogger().LogWarn() << "SoftHSM2 token folder " << *directory
                                     << " cannot be synced: " << std::strerror(errno);
    }
    if (folder >= 0) {
        ::close(folder);
    }
}

}  // namespace pnc::platform
