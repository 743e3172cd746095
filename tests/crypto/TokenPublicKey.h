#pragma once

#include <botan/ecdsa.h>

#include <memory>
#include <string>

#include "tools/pnc-provision/FreshToken.h"

namespace pnc::pnc_common {

// The public key object with the label, read through the token layer and
// copied out so that it outlives the session.
std::unique_ptr<Botan::ECDSA_PublicKey> TokenPublicKey(const provisioning::FreshToken& token,
                                                       const std::string& label);

}  // namespace pnc::pnc_common
