#pragma once

#include <string>

namespace zorn::test {

// A fresh folder that is PNC_ETC_DIR while the object lives; removed with it.
class ScratchEtcDir {
public:
    ScratchEtcDir();
    ~ScratchEtcDir();
    ScratchEtcDir(const ScratchEtcDir&) = delete;
    ScratchEtcDir& operator=(const ScratchEtcDir&) = delete;

    const std::string& Path() const { return m_path; }
    void Write(const std::string& fileName, const std::string& text) const;

private:
    std::string m_path;
};

}  // namespace zorn::test
