/*
 * Puts DurableFile behind calls that throw instead of returning false, and tells WriteFaultPoint
 * after each finished write, removal or new folder. SyncFolder alone is not counted as such a
 * step.
 */
#include "tools/pnc-provision/ProvisionedFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/faults/WriteFaultPoint.h"
#include "platform/settings/DurableFile.h"

namespace pnc::provisioning {

using platform::DurableFile;

namespace {

// Normalising first turns "a/./b" into the parent "a"; a bare name such as "token" has an empty
// parent, which stands for the current directory.
std::string ParentOf(const std::string& path) {
    const std::string parent = std::filesystem::path(path).lexically_normal().parent_path().string();
    return parent.empty() ? "." : parent;
}

}  // namespace

void ProvisionedFile::Write(const std::string& path, const std::string& content, mode_t mode) {
    if (!DurableFile::Replace(path, content, mode)) {
        throw std::runtime_error("cannot sync the folder of " + path);
    }
    platform::WriteFaultPoint::WriteDone();
}

void ProvisionedFile::Remove(const std::string& path) {
    if (!DurableFile::Remove(path)) {
        throw std::runtime_error("cannot sync the folder of " + path);
    }
    platform::WriteFaultPoint::WriteDone();
}

bool ProvisionedFile::MakeFolder(const std::string& path) {
    // Trying mkdir at once tells creation from presence in a single step, with no gap between a
    // check and the call.
    if (::mkdir(path.c_str(), 0700) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    }
    // The new entry is stored in the parent, so that is the folder to sync, and before the step is
    // counted as done.
    SyncFolder(ParentOf(path));
    platform::WriteFaultPoint::WriteDone();
    return true;
}

void ProvisionedFile::SyncFolder(const std::string& path) {
    if (!DurableFile::SyncFolder(path)) {
        throw std::runtime_error("cannot sync the folder " + path + ": " + std::strerror(errno));
    }
}

}  // namespace pnc::provisioning
