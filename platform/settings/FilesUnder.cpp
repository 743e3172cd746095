/*
 * Walks a folder tree and gathers the matching paths into a sorted set.
 */
#include "platform/settings/FilesUnder.h"

#include <filesystem>
#include <system_error>

namespace pnc::platform {

std::set<std::string> FilesUnder(const std::string& folder, const std::string& extension) {
    std::set<std::string> files;
    std::error_code error;
    // With an error_code a failed step does not throw: it ends the walk, and the paths found so
    // far are returned.
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == extension && entry->is_regular_file(error)) {
            files.insert(entry->path().string());
        }
    }
    return files;
}

}  // namespace pnc::platform
