#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace pnc::test {

// The scratch folders of this process that their owners have yet to remove.
// A test that ends its process on purpose (std::exit in the process of a
// death test) runs no destructor of the objects it made, so whatever is left
// goes as the process exits. A process forked off another removes none of
// the folders it inherited: the other still uses them.
class ScratchFolders {
public:
    static void Add(const std::filesystem::path& folder) {
        Registry& registry = Instance();
        const std::lock_guard<std::mutex> lock(registry.mutex);
        registry.owners[folder] = ::getpid();
    }
    // Removes the folder with everything in it.
    static void Remove(const std::filesystem::path& folder) {
        Registry& registry = Instance();
        const std::lock_guard<std::mutex> lock(registry.mutex);
        registry.owners.erase(folder);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

private:
    struct Registry {
        ~Registry() {
            for (const auto& [folder, owner] : owners) {
                if (owner == ::getpid()) {
                    std::error_code ignored;
                    std::filesystem::remove_all(folder, ignored);
                }
            }
        }
        std::mutex mutex;
        std::map<std::filesystem::path, pid_t> owners;
    };

    static Registry& Instance() {
        static Registry registry;
        return registry;
    }
};

}  // namespace pnc::test
