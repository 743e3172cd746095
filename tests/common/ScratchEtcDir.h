#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace pnc::test {

// A fresh folder that is PNC_ETC_DIR while the object lives (configuration
// files of REST servers and clients); removed with it.
class ScratchEtcDir {
public:
    ScratchEtcDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorn-etc-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        m_path = pattern;
        ::setenv("PNC_ETC_DIR", m_path.c_str(), 1);
    }
    ~ScratchEtcDir() {
        ::unsetenv("PNC_ETC_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchEtcDir(const ScratchEtcDir&) = delete;
    ScratchEtcDir& operator=(const ScratchEtcDir&) = delete;

    const std::string& Path() const { return m_path; }
    void Write(const std::string& fileName, const std::string& text) const {
        std::ofstream(m_path + "/" + fileName) << text;
    }

private:
    std::string m_path;
};

}  // namespace pnc::test
