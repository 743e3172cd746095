#pragma once

#include <botan/ecdsa.h>
#include <botan/x509cert.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/pkcs11/ObjectClass.h"
#include "platform/pkcs11/Session.h"

namespace pnc::provisioning {

// Writes token objects under label texts the way the system stores them.
// Throws when the token refuses or a label does not convert.
class TokenWriter {
public:
    explicit TokenWriter(Botan::PKCS11::Session& session);

    // A non-empty EMAID goes to CKA_ID, as for contract certificates. One
    // that is not destroyable (CKA_DESTROYABLE false) is one the token
    // refuses to remove.
    void AddCertificate(const std::string& label, const Botan::X509_Certificate& certificate,
                        const std::string& emaid = "", bool destroyable = true) const;
    // Imported as a sensitive, non-extractable key that signs and derives.
    void AddPrivateKey(const std::string& label, const Botan::ECDSA_PrivateKey& key) const;
    void AddPublicKey(const std::string& label, const Botan::EC_PublicKey& key) const;

    // Each adds the object unless one of its class already has the label; true when it did.
    bool EnsureCertificate(const std::string& label, const Botan::X509_Certificate& certificate,
                           const std::string& emaid = "") const;
    bool EnsurePrivateKey(const std::string& label, const Botan::ECDSA_PrivateKey& key) const;

    bool Contains(const std::string& label, Botan::PKCS11::ObjectClass object_class) const;
    // A certificate with the label and the certificate's value.
    bool ContainsCertificate(const std::string& label, const Botan::X509_Certificate& certificate) const;
    // A private key with the label that signs for the certificate's public key.
    bool ContainsKeyOf(const std::string& label, const Botan::X509_Certificate& certificate) const;
    // Destroys every object without a class or a label to read: what a
    // creation cut short left, an object file with no object in it. Gives
    // their number; throws when one stays.
    std::size_t RemoveObjectsWithoutLabel() const;
    // Destroys every object of the class with the label; gives their number.
    std::size_t Remove(const std::string& label, Botan::PKCS11::ObjectClass object_class) const;

private:
    std::vector<CK_OBJECT_HANDLE> ObjectsWithoutLabel() const;

    Botan::PKCS11::Session& m_session;
};

}  // namespace pnc::provisioning
