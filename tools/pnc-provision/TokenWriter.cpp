#include "tools/pnc-provision/TokenWriter.h"

#include <botan/der_enc.h>
#include <botan/pubkey.h>
#include <botan/system_rng.h>

#include <algorithm>
#include <stdexcept>

#include "platform/pkcs11/EC_PrivateKeyUnwrapProperties.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/ObjectFinder.h"
#include "platform/pkcs11/PKCS11_ECDSA_PrivateKey.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "platform/pkcs11/X509_CertificateProperties.h"

namespace pnc::provisioning {

using Botan::PKCS11::AttributeContainer;
using Botan::PKCS11::Object;
using Botan::PKCS11::ObjectClass;

namespace {

std::vector<uint8_t> NamedCurve(const Botan::EC_Group& group) {
    return group.DER_encode(Botan::EC_DOMPAR_ENC_OID);
}

// More objects than a token of the system holds.
constexpr std::size_t kMostObjects = 1000;
const char* const kSignature = "EMSA1(SHA-256)";

// A class and a label to read: an object a creation finished.
bool Labelled(const Object& object) {
    try {
        object.get_attribute_value(CKA_CLASS);
        return !object.get_attribute_value(CKA_LABEL).empty();
    } catch (const Botan::PKCS11::PKCS11_ReturnError&) {
        return false;
    }
}

// Whether the token key signs what `public_key` verifies.
bool SignsFor(Botan::PKCS11::Session& session, CK_OBJECT_HANDLE handle, const Botan::Public_Key& public_key) {
    const Botan::PKCS11::PKCS11_ECDSA_PrivateKey key(session, handle);
    Botan::System_RNG rng;
    const Botan::secure_vector<uint8_t> message = rng.random_vec(32);
    const auto signature = Botan::PK_Signer(key, rng, kSignature).sign_message(message, rng);
    return Botan::PK_Verifier(public_key, kSignature).verify_message(message, signature);
}

}  // namespace

TokenWriter::TokenWriter(Botan::PKCS11::Session& session) : m_session(session) {}

void TokenWriter::AddCertificate(const std::string& label, const Botan::X509_Certificate& certificate,
                                 const std::string& emaid, bool destroyable) const {
    Botan::PKCS11::X509_CertificateProperties properties(certificate);
    properties.add_label(label);
    properties.add_bool(CKA_PRIVATE, false);
    properties.add_bool(CKA_TOKEN, true);
    if (!emaid.empty()) {
        properties.add_string(CKA_ID, emaid);
    }
    if (!destroyable) {
        properties.add_bool(CKA_DESTROYABLE, false);
    }
    Object::create(m_session, properties);
}

void TokenWriter::AddPrivateKey(const std::string& label, const Botan::ECDSA_PrivateKey& key) const {
    // The template of an unwrapped key, with the known scalar as its value.
    Botan::PKCS11::EC_PrivateKeyUnwrapProperties properties(NamedCurve(key.domain()));
    properties.add_binary(CKA_VALUE,
                          Botan::BigInt::encode_1363(key.private_value(), key.domain().get_order_bytes()));
    properties.add_label(label);
    properties.add_bool(CKA_TOKEN, true);
    properties.add_bool(CKA_PRIVATE, true);
    properties.add_bool(CKA_SENSITIVE, true);
    properties.add_bool(CKA_EXTRACTABLE, false);
    properties.add_bool(CKA_SIGN, true);
    properties.add_bool(CKA_DERIVE, true);
    Object::create(m_session, properties);
}

void TokenWriter::AddPublicKey(const std::string& label, const Botan::EC_PublicKey& key) const {
    AttributeContainer properties(ObjectClass::PublicKey);
    properties.add_numeric(CKA_KEY_TYPE, CKK_EC);
    properties.add_binary(CKA_EC_PARAMS, NamedCurve(key.domain()));
    std::vector<uint8_t> point;
    Botan::DER_Encoder(point).encode(key.public_point().encode(Botan::PointGFp::UNCOMPRESSED), Botan::OCTET_STRING);
    properties.add_binary(CKA_EC_POINT, point);
    properties.add_label(label);
    properties.add_bool(CKA_TOKEN, true);
    properties.add_bool(CKA_PRIVATE, false);
    properties.add_bool(CKA_VERIFY, true);
    properties.add_bool(CKA_DERIVE, true);
    Object::create(m_session, properties);
}

bool TokenWriter::EnsureCertificate(const std::string& label, const Botan::X509_Certificate& certificate,
                                    const std::string& emaid) const {
    if (Contains(label, ObjectClass::Certificate)) {
        return false;
    }
    AddCertificate(label, certificate, emaid);
    return true;
}

bool TokenWriter::EnsurePrivateKey(const std::string& label, const Botan::ECDSA_PrivateKey& key) const {
    if (Contains(label, ObjectClass::PrivateKey)) {
        return false;
    }
    AddPrivateKey(label, key);
    return true;
}

bool TokenWriter::ContainsCertificate(const std::string& label, const Botan::X509_Certificate& certificate) const {
    AttributeContainer search(ObjectClass::Certificate);
    search.add_label(label);
    search.add_binary(CKA_VALUE, certificate.BER_encode());
    Botan::PKCS11::ObjectFinder finder(m_session, search);
    return !finder.find(1).empty();
}

bool TokenWriter::ContainsKeyOf(const std::string& label, const Botan::X509_Certificate& certificate) const {
    AttributeContainer search(ObjectClass::PrivateKey);
    search.add_label(label);
    Botan::PKCS11::ObjectFinder finder(m_session, search);
    const auto handles = finder.find();
    finder.finish();
    const auto public_key = certificate.load_subject_public_key();
    return std::any_of(handles.begin(), handles.end(),
                       [&](CK_OBJECT_HANDLE handle) { return SignsFor(m_session, handle, *public_key); });
}

std::vector<CK_OBJECT_HANDLE> TokenWriter::ObjectsWithoutLabel() const {
    AttributeContainer every;
    Botan::PKCS11::ObjectFinder finder(m_session, every);
    auto handles = finder.find(kMostObjects);
    finder.finish();
    handles.erase(std::remove_if(handles.begin(), handles.end(),
                                 [&](CK_OBJECT_HANDLE handle) { return Labelled(Object(m_session, handle)); }),
                  handles.end());
    return handles;
}

std::size_t TokenWriter::RemoveObjectsWithoutLabel() const {
    const auto remnants = ObjectsWithoutLabel();
    for (const auto handle : remnants) {
        try {
            Object(m_session, handle).destroy();
        } catch (const Botan::PKCS11::PKCS11_ReturnError&) {
            // SoftHSM2 removes an object without attributes and reports the removal as failed.
        }
    }
    if (!remnants.empty() && !ObjectsWithoutLabel().empty()) {
        throw std::runtime_error("the token refuses to remove its objects without a label");
    }
    return remnants.size();
}

bool TokenWriter::Contains(const std::string& label, ObjectClass object_class) const {
    AttributeContainer search(object_class);
    search.add_label(label);
    Botan::PKCS11::ObjectFinder finder(m_session, search);
    return !finder.find(1).empty();
}

std::size_t TokenWriter::Remove(const std::string& label, ObjectClass object_class) const {
    AttributeContainer search(object_class);
    search.add_label(label);
    Botan::PKCS11::ObjectFinder finder(m_session, search);
    const auto handles = finder.find();
    finder.finish();
    for (const auto handle : handles) {
        Object(m_session, handle).destroy();
    }
    return handles.size();
}

}  // namespace pnc::provisioning
