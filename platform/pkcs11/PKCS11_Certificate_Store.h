#pragma once

#include <botan/x509cert.h>

#include <memory>
#include <string>

#include "platform/pkcs11/Module.h"
#include "platform/pkcs11/Session.h"

namespace Botan::PKCS11 {

// The X.509 certificate objects of a token, looked up by label. Session and
// module must outlive it.
class PKCS11_Certificate_Store {
public:
    // The module is the session's own; it is taken for the platform's signature.
    PKCS11_Certificate_Store(Session& session, Module& module);

    // The certificate stored under the label text (first one found); empty
    // when there is none or the label text does not convert. Throws on a
    // token error or a stored value that does not decode.
    std::shared_ptr<const X509_Certificate> find_cert_by_label(const std::string& label) const;

private:
    Session& m_session;
};

}  // namespace Botan::PKCS11
