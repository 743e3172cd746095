#pragma once

#include <p11-kit/pkcs11.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Botan::PKCS11::detail {

// One dlopen'ed and C_Initialize'd PKCS#11 library per path, shared by every
// Module of the process: a module may be initialised only once per process,
// and finalising it under one user would pull it away from all others.
class LoadedLibrary {
public:
    // Loads and initialises the library unless a live user already did;
    // `initialised` tells which.
    static std::shared_ptr<LoadedLibrary> Acquire(const std::string& path, CK_C_INITIALIZE_ARGS init_args,
                                                  bool& initialised);

    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    CK_FUNCTION_LIST_PTR functions() const { return m_functions; }

private:
    LoadedLibrary(void* handle, CK_FUNCTION_LIST_PTR functions, bool finalize);
    // Finalises and unloads under the registry lock, so that a new user
    // never initialises while the old one is still finalising.
    static void Release(LoadedLibrary* library);

    void* m_handle;
    CK_FUNCTION_LIST_PTR m_functions;
    bool m_finalize;

    static std::mutex s_mutex;
    static std::map<std::string, std::weak_ptr<LoadedLibrary>> s_loaded;
};

}  // namespace Botan::PKCS11::detail
