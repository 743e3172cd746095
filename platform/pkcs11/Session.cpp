/*
 * Opens a PKCS#11 session on a slot and closes it on destruction. Login and PIN setup run on that
 * session's handle, and failures surface as PKCS11_ReturnError.
 */
#include "platform/pkcs11/Session.h"

#include "platform/pkcs11/PKCS11_ReturnError.h"

namespace Botan::PKCS11 {

Session::Session(Slot& slot, bool read_only) : m_module(slot.module()), m_slot_id(slot.slot_id()) {
    // PKCS#11 requires CKF_SERIAL_SESSION on every open; a session is read-only when
    // CKF_RW_SESSION is absent.
    CK_FLAGS flags = CKF_SERIAL_SESSION | (read_only ? 0 : CKF_RW_SESSION);
    // A throw here means the destructor never runs, so no close is attempted for a session that
    // did not open.
    PKCS11_ReturnError::check(m_module.functions()->C_OpenSession(m_slot_id, flags, nullptr, nullptr, &m_handle),
                              "C_OpenSession");
}

Session::~Session() {
    // Closing never fails in a way the caller could act on.
    m_module.functions()->C_CloseSession(m_handle);
}

void Session::login(UserType user_type, const secure_vector<uint8_t>& pin) {
    const CK_RV result = m_module.functions()->C_Login(m_handle, static_cast<CK_USER_TYPE>(user_type),
                                                       const_cast<uint8_t*>(pin.data()), pin.size());
    if (result != CKR_USER_ALREADY_LOGGED_IN) {
        PKCS11_ReturnError::check(result, "C_Login");
    }
}

void Session::init_pin(const secure_vector<uint8_t>& pin) {
    PKCS11_ReturnError::check(m_module.functions()->C_InitPIN(m_handle, const_cast<uint8_t*>(pin.data()), pin.size()),
                              "C_InitPIN");
}

}  // namespace Botan::PKCS11
