/*
 * Destroys the held object at most once, ignoring the token's result and then clearing the handle.
 */
#include "platform/pkcs11/ScopedSessionObject.h"

namespace Botan::PKCS11 {

void ScopedSessionObject::destroy() noexcept {
    if (m_handle != CK_INVALID_HANDLE) {
        m_session.module().functions()->C_DestroyObject(m_session.handle(), m_handle);
        m_handle = CK_INVALID_HANDLE;
    }
}

}  // namespace Botan::PKCS11
