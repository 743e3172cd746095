#pragma once

#include <p11-kit/pkcs11.h>

#include <botan/secmem.h>

#include "platform/pkcs11/Module.h"
#include "platform/pkcs11/Slot.h"
#include "platform/pkcs11/UserType.h"

namespace Botan::PKCS11 {

// An open session on a slot's token; closed when destroyed. The module must
// outlive it. Throws when the session cannot be opened.
class Session {
public:
    Session(Slot& slot, bool read_only);
    ~Session();
    // A copy would close the session while the original still uses it.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Logs the session's application in. A login that another session of
    // this process already holds counts as success (the login state is
    // shared by all sessions of an application).
    void login(UserType user_type, const secure_vector<uint8_t>& pin);
    // C_InitPIN: sets the user PIN; needs a security officer login.
    void init_pin(const secure_vector<uint8_t>& pin);

    CK_SESSION_HANDLE handle() const { return m_handle; }
    Module& module() const { return m_module; }
    CK_SLOT_ID slot_id() const { return m_slot_id; }

private:
    Module& m_module;
    CK_SLOT_ID m_slot_id;
    CK_SESSION_HANDLE m_handle = CK_INVALID_HANDLE;
};

}  // namespace Botan::PKCS11
