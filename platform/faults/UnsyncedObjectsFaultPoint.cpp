#include "platform/faults/UnsyncedObjectsFaultPoint.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

std::mutex g_mutex;
std::string g_directory;
std::set<std::filesystem::path> g_synced;

std::set<std::filesystem::path> ObjectFiles(const std::string& directory) {
    std::set<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".object" && entry->is_regular_file(error)) {
            files.insert(entry->path());
        }
    }
    return files;
}

}  // namespace

void UnsyncedObjectsFaultPoint::Synced(const std::string& directory) {
    if (!Settings::TestLoseUnsyncedObjects()) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_directory = directory;
    g_synced = ObjectFiles(directory);
}

void UnsyncedObjectsFaultPoint::Lose() {
    if (!Settings::TestLoseUnsyncedObjects()) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_directory.empty()) {
        return;
    }
    for (const auto& file : ObjectFiles(g_directory)) {
        if (g_synced.count(file) == 0) {
            std::error_code ignored;
            std::filesystem::resize_file(file, 0, ignored);
        }
    }
}

}  // namespace pnc::platform
