/*
 * Looks up a certificate in three steps: the label text is converted to its stored octets, a
 * search by class, type and label yields a handle, and the object's value is read and decoded.
 */
#include "platform/pkcs11/PKCS11_Certificate_Store.h"

#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/ObjectFinder.h"

namespace Botan::PKCS11 {

PKCS11_Certificate_Store::PKCS11_Certificate_Store(Session& session, Module& /*module*/) : m_session(session) {}

std::shared_ptr<const X509_Certificate> PKCS11_Certificate_Store::find_cert_by_label(const std::string& label) const {
    bool converted = false;
    const auto label_value = Object::parse_key_id(label, converted);
    if (!converted) {
        return nullptr;
    }
    AttributeContainer search(ObjectClass::Certificate);
    search.add_numeric(CKA_CERTIFICATE_TYPE, CKC_X_509);
    search.add_binary(CKA_LABEL, label_value);
    ObjectFinder finder(m_session, search);
    const auto handles = finder.find(1);
    // Ended explicitly so that an error in closing the search is thrown, which the finder's
    // destructor would drop, and before the session is used to read the value.
    finder.finish();
    if (handles.empty()) {
        return nullptr;
    }
    const auto encoded = Object(m_session, handles.front()).get_attribute_value(CKA_VALUE);
    return std::make_shared<const X509_Certificate>(encoded.data(), encoded.size());
}

}  // namespace Botan::PKCS11
