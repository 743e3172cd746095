#include "platform/pkcs11/SoftHsmTokenStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/faults/TokenSyncFaultPoint.h"
#include "platform/faults/UnsyncedObjectsFaultPoint.h"
#include "platform/log/Logging.h"
#include "platform/pkcs11/SoftHsmConfiguration.h"
#include "platform/pkcs11/SoftHsmTokenFolder.h"
#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

ara::log::Logger& TokenFilesLogger() { return ara::log::CreateLogger("SHSM", "SoftHSM2 token files"); }

}  // namespace

std::mutex SoftHsmTokenStore::s_mutex;
std::set<std::string> SoftHsmTokenStore::s_mended;

void SoftHsmTokenStore::BeforeFirstLoad(const std::string& module_path) {
    const auto directory = SoftHsmConfiguration::TokenDirectory(module_path);
    if (!directory) {
        return;
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_mended.insert(*directory).second) {
        MendFolders(*directory);
    }
}

void SoftHsmTokenStore::Mend(const std::string& module_path) {
    const auto directory = SoftHsmConfiguration::TokenDirectory(module_path);
    if (directory) {
        std::lock_guard<std::mutex> lock(s_mutex);
        MendFolders(*directory);
    }
}

void SoftHsmTokenStore::MendFolders(const std::string& directory) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_directory(error)) {
            SoftHsmTokenFolder(entry->path().string()).Mend(TokenFilesLogger());
        }
    }
}

bool SoftHsmTokenStore::Sync() {
    const auto directory = SoftHsmConfiguration::TokenDirectory(Settings::Pkcs11Module());
    if (!directory) {
        return true;
    }
    const int folder = ::open(directory->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = folder >= 0 && ::syncfs(folder) == 0 ? 0 : errno;
    if (folder >= 0) {
        ::close(folder);
    }
    if (error == 0 && TokenSyncFaultPoint::Fails()) {
        error = EIO;
    }
    if (error != 0) {
        TokenFilesLogger().LogWarn() << "SoftHSM2 token folder " << *directory
                                     << " cannot be synced: " << std::strerror(error);
        return false;
    }
    UnsyncedObjectsFaultPoint::Synced(*directory);
    return true;
}

}  // namespace pnc::platform
