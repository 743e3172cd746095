/*
 * Creates a uniquely named folder under the system's temporary path and points the process
 * environment at it until the object is destroyed.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace pnc::test {

// A fresh, empty PNC_DATA_DIR for one test; removed again with everything in it.
class TemporaryDataDir {
public:
    TemporaryDataDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pnc-data-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable string, and m_path may take
        // the name only afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary data folder");
        }
        m_path = pattern;
        ::setenv("PNC_DATA_DIR", m_path.c_str(), 1);
    }
    ~TemporaryDataDir() {
        ::unsetenv("PNC_DATA_DIR");
        // With an error_code a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryDataDir(const TemporaryDataDir&) = delete;
    TemporaryDataDir& operator=(const TemporaryDataDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace pnc::test
