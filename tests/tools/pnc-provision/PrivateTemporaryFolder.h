#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/common/ScopedEnvironment.h"
#include "tools/pnc-provision/TokenCopyFolder.h"

namespace pnc::test {

// A temporary folder of the test's own as TMPDIR while it lives, of this
// process and of the tools it starts, so that the token copies other tests
// make at the same time are not counted as this one's.
class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder() : m_path(Made()), m_setting("TMPDIR", m_path.string()) {}
    ~PrivateTemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    // The folders of the token copies in it.
    std::vector<std::string> Copies() const {
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            if (entry.path().filename().string().rfind(provisioning::TokenCopyFolder::kPrefix, 0) == 0) {
                copies.push_back(entry.path().string());
            }
        }
        return copies;
    }

private:
    static std::filesystem::path Made() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pnc-copy-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        return pattern;
    }

    const std::filesystem::path m_path;
    const ScopedEnvironment m_setting;
};

}  // namespace pnc::test
