#pragma once

#include <botan/ecdsa.h>

#include <memory>
#include <string>

namespace pnc::provisioning {

// A vehicle private key brought from outside, such as the key a backend
// encrypted contract keys for.
class VehicleKeyFile {
public:
    // An unencrypted PEM file holding a P-256 key, as PKCS#8 ("PRIVATE KEY")
    // or SEC1 ("EC PRIVATE KEY", which may follow an "EC PARAMETERS" block).
    // Throws std::runtime_error naming the file and what is wrong with it.
    static std::unique_ptr<Botan::ECDSA_PrivateKey> Load(const std::string& path);
};

}  // namespace pnc::provisioning
