#pragma once

#include <botan/x509cert.h>

#include "platform/pkcs11/Session.h"

namespace pnc::provisioning {

// The vehicle certificate the process works with, found by its label set as
// the process finds it: a temporary public key (5_90 or 5_91, a renewal in
// progress) makes the other set current; otherwise the set of the vehicle
// certificate 5_70 or 5_71 is. So after a renewal it is 5_71, whose key is
// 5_81.
class CurrentVehicleCertificate {
public:
    // Throws std::runtime_error when the token holds no vehicle certificate
    // of the current set, and on a token error.
    static Botan::X509_Certificate Read(Botan::PKCS11::Session& session);
};

}  // namespace pnc::provisioning
