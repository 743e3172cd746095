#pragma once

#include <botan/ecdsa.h>
#include <botan/x509cert.h>

#include <cstddef>
#include <string>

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
    // Destroys every object of the class with the label; gives their number.
    std::size_t Remove(const std::string& label, Botan::PKCS11::ObjectClass object_class) const;

private:
    Botan::PKCS11::Session& m_session;
};

}  // namespace pnc::provisioning
