/*
 * Wraps the PKCS#11 calls that create, copy, read and destroy an object. The writing calls ask the
 * fault points first, which can put an error code in place of the token's answer; either result
 * goes through the same check, and WriteDone follows only on success. Creation consults them for
 * token objects only, copying and destroying in every case. parse_key_id needs no token: it turns
 * a label text into the octets used as CKA_LABEL.
 */
#include "platform/pkcs11/Object.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/faults/RelabelFaultPoint.h"
#include "platform/faults/RemovalFaultPoint.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"

namespace Botan::PKCS11 {

Object::Object(Session& session, CK_OBJECT_HANDLE handle) : m_session(session), m_handle(handle) {}

Object Object::create(Session& session, AttributeContainer& attributes) {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    const bool token = attributes.is_true(CKA_TOKEN);
    PKCS11_ReturnError::check(token && pnc::platform::WriteFaultPoint::Refuses()
                                  ? CKR_DEVICE_ERROR
                                  : session.module().functions()->C_CreateObject(
                                        session.handle(), attributes.data(), attributes.count(), &handle),
                              "C_CreateObject");
    if (token) {
        pnc::platform::WriteFaultPoint::WriteDone();
    }
    return Object(session, handle);
}

Object Object::copy(AttributeContainer& changes) const {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    // This value stands when the write fault point refuses; the relabel fault is then not
    // consulted and the token not called.
    CK_RV result = CKR_DEVICE_ERROR;
    if (!pnc::platform::WriteFaultPoint::Refuses()) {
        result = pnc::platform::RelabelFaultPoint::RefusesRelabel()
                     ? CKR_ACTION_PROHIBITED
                     : m_session.module().functions()->C_CopyObject(m_session.handle(), m_handle, changes.data(),
                                                                    changes.count(), &handle);
    }
    PKCS11_ReturnError::check(result, "C_CopyObject");
    pnc::platform::WriteFaultPoint::WriteDone();
    return Object(m_session, handle);
}

std::vector<uint8_t> Object::parse_key_id(const std::string& label, bool& ok) {
    ok = false;
    const bool allowed = std::all_of(label.begin(), label.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
    // The first underscore separates the parts. std::stoi stops at the first character that is no
    // digit, so "3_12_4" gives category 3 and id 12.
    const auto separator = label.find('_');
    if (label.empty() || !allowed || separator == std::string::npos) {
        return {};
    }
    int category = 0;
    int id = 0;
    // std::logic_error is the base of both exceptions of std::stoi: invalid_argument, as for "ab",
    // and out_of_range, as for "2147483648".
    try {
        category = std::stoi(label.substr(0, separator));
        id = std::stoi(label.substr(separator + 1));
    } catch (const std::logic_error&) {
        return {};
    }
    const auto value = static_cast<uint32_t>(id);
    ok = true;
    // "3_258" gives 03 02 01 00 00, since 258 is 0x0102 and its low octet goes first.
    return {static_cast<uint8_t>(category & 0xFF), static_cast<uint8_t>(value & 0xFF),
            static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>((value >> 16) & 0xFF),
            static_cast<uint8_t>((value >> 24) & 0xFF)};
}

secure_vector<uint8_t> Object::get_attribute_value(CK_ATTRIBUTE_TYPE type) const {
    // With a null pValue the token reports just the length; the second call then fills a buffer of
    // that size.
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    auto* functions = m_session.module().functions();
    PKCS11_ReturnError::check(functions->C_GetAttributeValue(m_session.handle(), m_handle, &attribute, 1),
                              "C_GetAttributeValue");
    secure_vector<uint8_t> value(attribute.ulValueLen);
    attribute.pValue = value.data();
    PKCS11_ReturnError::check(functions->C_GetAttributeValue(m_session.handle(), m_handle, &attribute, 1),
                              "C_GetAttributeValue");
    // The length reported by the second call is the one that counts, so a shorter value leaves no
    // padding octets.
    value.resize(attribute.ulValueLen);
    return value;
}

// The handle stays in this C++ object but names nothing once the token has destroyed its object,
// so it must not be used afterwards.
void Object::destroy() const {
    CK_RV result = CKR_DEVICE_ERROR;
    if (!pnc::platform::WriteFaultPoint::Refuses()) {
        result = pnc::platform::RemovalFaultPoint::RefusesTokenRemoval()
                     ? CKR_ACTION_PROHIBITED
                     : m_session.module().functions()->C_DestroyObject(m_session.handle(), m_handle);
    }
    PKCS11_ReturnError::check(result, "C_DestroyObject");
    pnc::platform::WriteFaultPoint::WriteDone();
}

}  // namespace Botan::PKCS11
