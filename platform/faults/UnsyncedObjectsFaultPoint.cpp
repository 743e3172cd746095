/*
 * Remembers which object files have been synced and empties the others on request. Synced replaces
 * the remembered set with a fresh listing of the folder, FileSynced adds one file to it, and Lose
 * cuts each file outside it to zero length. The three share this state under one mutex, and do
 * nothing without the setting.
 */
#include "platform/faults/UnsyncedObjectsFaultPoint.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/settings/FilesUnder.h"
#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

std::mutex g_mutex;
std::string g_directory;
std::set<std::string> g_synced;

}  // namespace

void UnsyncedObjectsFaultPoint::Synced(const std::string& directory) {
    if (!Settings::TestLoseUnsyncedObjects()) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_directory = directory;
    g_synced = FilesUnder(directory, ".object");
}

void UnsyncedObjectsFaultPoint::FileSynced(const std::string& file) {
    if (!Settings::TestLoseUnsyncedObjects()) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_synced.insert(file);
}

void UnsyncedObjectsFaultPoint::Lose() {
    if (!Settings::TestLoseUnsyncedObjects()) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_directory.empty()) {
        return;
    }
    for (const auto& file : FilesUnder(g_directory, ".object")) {
        // Paths are compared as text, so FileSynced must be given a file in the form FilesUnder
        // lists it.
        if (g_synced.count(file) == 0) {
            std::error_code ignored;
            // A file that cannot be cut stays as it is, and the loop goes on to the rest.
            std::filesystem::resize_file(file, 0, ignored);
        }
    }
}

}  // namespace pnc::platform
