#pragma once

#include <botan/ecdsa.h>

#include <memory>
#include <string>

namespace pnc::provisioning {

// A vehicle private key brought from outside, such as the key a backend
// encrypted contract keys for.
class VehicleKeyFile {
public:
    // An unencrypted PKCS#8 PEM file holding a P-256 key. Throws
    // std::runtime_error naming the file and what is wrong with it.
    static std::unique_ptr<Botan::ECDSA_PrivateKey> Load(const std::string& path);
};

}  // namespace pnc::provisioning
