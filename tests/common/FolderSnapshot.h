#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/common/ReadFile.h"

namespace pnc::test {

// Every regular file under a folder with what shows that it was written: its
// bytes, and where asked its inode and the time it was last written too, so
// that a file written anew with the same bytes, or replaced, counts as
// changed.
class FolderSnapshot {
public:
    enum class Identity { kBytes, kBytesInodeAndTime };

    // `skipped`: a file name left out wherever it stands.
    explicit FolderSnapshot(const std::string& folder, Identity identity = Identity::kBytesInodeAndTime,
                            const std::string& skipped = std::string()) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            struct stat info {};
            if (!entry.is_regular_file() || entry.path().filename() == skipped ||
                ::stat(entry.path().c_str(), &info) != 0) {
                continue;
            }
            std::string& file = m_files[entry.path().string()];
            if (identity == Identity::kBytesInodeAndTime) {
                file = std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
                       std::to_string(info.st_mtim.tv_nsec) + " ";
            }
            file += ReadFile(entry.path());
        }
    }

    // The files one has and the other has not, or has otherwise, one line
    // each; empty when none.
    std::string ChangedIn(const FolderSnapshot& after) const {
        std::string changed;
        for (const auto& [path, file] : m_files) {
            const auto now = after.m_files.find(path);
            changed += now == after.m_files.end() ? "removed " + path + "\n"
                       : now->second != file      ? "changed " + path + "\n"
                                                  : "";
        }
        for (const auto& [path, file] : after.m_files) {
            changed += m_files.count(path) == 0 ? "added " + path + "\n" : "";
        }
        return changed;
    }

private:
    std::map<std::string, std::string> m_files;
};

}  // namespace pnc::test
