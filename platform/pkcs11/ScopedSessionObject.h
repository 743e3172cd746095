#pragma once

#include <p11-kit/pkcs11.h>

#include "platform/pkcs11/Session.h"

namespace Botan::PKCS11 {

// Destroys a session object (a derived secret, a session AES key) when it goes
// out of scope, so no failure path leaves it in the token.
class ScopedSessionObject {
public:
    ScopedSessionObject(Session& session, CK_OBJECT_HANDLE handle) : m_session(session), m_handle(handle) {}
    ~ScopedSessionObject() { destroy(); }
    // A copy would destroy the object while the original still uses it.
    ScopedSessionObject(const ScopedSessionObject&) = delete;
    ScopedSessionObject& operator=(const ScopedSessionObject&) = delete;

    CK_OBJECT_HANDLE handle() const { return m_handle; }
    // Destroys it now; the destructor then does nothing. Never throws: a
    // session object the token cannot destroy dies with the session.
    void destroy() noexcept;

private:
    Session& m_session;
    CK_OBJECT_HANDLE m_handle;
};

}  // namespace Botan::PKCS11
