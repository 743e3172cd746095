/*
 * Keeps a registry of loaded PKCS#11 libraries by path and hands out shared ownership of them.
 * Acquire returns the live entry or opens, initialises and records a new one; when the last
 * shared_ptr goes, Release runs. The registry holds weak pointers, so it does not keep a library
 * loaded by itself.
 */
#include "platform/pkcs11/detail/LoadedLibrary.h"

#include <dlfcn.h>

#include <botan/exceptn.h>

#include "platform/pkcs11/PKCS11_ReturnError.h"

namespace Botan::PKCS11::detail {

std::mutex LoadedLibrary::s_mutex;
std::map<std::string, std::weak_ptr<LoadedLibrary>> LoadedLibrary::s_loaded;

LoadedLibrary::LoadedLibrary(void* handle, CK_FUNCTION_LIST_PTR functions, bool finalize)
    : m_handle(handle), m_functions(functions), m_finalize(finalize) {}

std::shared_ptr<LoadedLibrary> LoadedLibrary::Acquire(const std::string& path, CK_C_INITIALIZE_ARGS init_args,
                                                      bool& initialised) {
    std::lock_guard<std::mutex> lock(s_mutex);
    initialised = false;
    // operator[] adds an empty entry for a new path; lock gives null for that and for an expired
    // one, so both load anew. With a live entry, init_args go unused.
    if (auto existing = s_loaded[path].lock()) {
        return existing;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        throw Botan::Invalid_Argument("PKCS#11 module " + path + " cannot be loaded: " +
                                      (reason != nullptr ? reason : "unknown reason"));
    }
    auto get_function_list = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(handle, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR functions = nullptr;
    if (get_function_list == nullptr || get_function_list(&functions) != CKR_OK || functions == nullptr) {
        ::dlclose(handle);
        throw Botan::Invalid_Argument("PKCS#11 module " + path + " offers no function list");
    }
    const CK_RV result = functions->C_Initialize(&init_args);
    // Someone outside this registry initialised it: use it, leave it to them.
    const bool finalize = result != CKR_CRYPTOKI_ALREADY_INITIALIZED;
    if (result != CKR_OK && finalize) {
        ::dlclose(handle);
        PKCS11_ReturnError::check(result, "C_Initialize");
    }
    // The constructor is private, so make_shared cannot reach it, and Release has to be the
    // deleter.
    std::shared_ptr<LoadedLibrary> library(new LoadedLibrary(handle, functions, finalize), &LoadedLibrary::Release);
    s_loaded[path] = library;
    initialised = finalize;
    return library;
}

void LoadedLibrary::Release(LoadedLibrary* library) {
    std::lock_guard<std::mutex> lock(s_mutex);
    // C_Finalize is code inside the library, so it must run before dlclose can unmap it.
    if (library->m_finalize) {
        library->m_functions->C_Finalize(nullptr);
    }
    ::dlclose(library->m_handle);
    delete library;
}

}  // namespace Botan::PKCS11::detail
