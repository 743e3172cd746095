#pragma once

#include <p11-kit/pkcs11.h>

#include <memory>
#include <string>

namespace Botan::PKCS11 {

namespace detail {
class LoadedLibrary;
}

// The loaded PKCS#11 library. An empty path loads the module named by the
// settings (PNC_PKCS11_MODULE). Throws when the library cannot be loaded or
// initialised.
class Module {
public:
    explicit Module(const std::string& file_path,
                    CK_C_INITIALIZE_ARGS init_args = {nullptr, nullptr, nullptr, nullptr, CKF_OS_LOCKING_OK, nullptr});
    ~Module();
    // A copy would let the library be finalised while the original still
    // holds sessions on it.
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    CK_FUNCTION_LIST_PTR functions() const;
    const std::string& path() const { return m_path; }
    // Whether this module initialised the library, no other user holding it
    // initialised: what the library knows of its tokens it read then.
    bool initialised_here() const { return m_initialised_here; }

private:
    std::string m_path;
    bool m_initialised_here = false;
    std::shared_ptr<detail::LoadedLibrary> m_library;
};

}  // namespace Botan::PKCS11
