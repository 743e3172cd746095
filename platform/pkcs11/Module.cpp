/*
 * Resolves the library path and shares ownership of the loaded library.
 */
#include "platform/pkcs11/Module.h"

#include "platform/pkcs11/detail/LoadedLibrary.h"
#include "platform/settings/Settings.h"

namespace Botan::PKCS11 {

// The members are initialised in declaration order, so m_path and m_initialised_here must stay
// declared before m_library, whose initialiser uses both.
Module::Module(const std::string& file_path, CK_C_INITIALIZE_ARGS init_args)
    : m_path(file_path.empty() ? pnc::platform::Settings::Pkcs11Module() : file_path),
      m_library(detail::LoadedLibrary::Acquire(m_path, init_args, m_initialised_here)) {}

Module::~Module() = default;

CK_FUNCTION_LIST_PTR Module::functions() const { return m_library->functions(); }

}  // namespace Botan::PKCS11
