#include "tools/pnc-provision/VehicleKeyFile.h"

#include <botan/data_src.h>
#include <botan/ec_group.h>
#include <botan/pkcs8.h>

#include <exception>
#include <stdexcept>

namespace pnc::provisioning {

std::unique_ptr<Botan::ECDSA_PrivateKey> VehicleKeyFile::Load(const std::string& path) {
    std::unique_ptr<Botan::Private_Key> loaded;
    try {
        Botan::DataSource_Stream source(path);
        loaded = Botan::PKCS8::load_key(source);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read the vehicle key " + path +
                                 " as an unencrypted PKCS#8 PEM key: " + e.what());
    }
    auto* key = dynamic_cast<Botan::ECDSA_PrivateKey*>(loaded.get());
    if (key == nullptr || key->domain() != Botan::EC_Group("secp256r1")) {
        throw std::runtime_error("the vehicle key " + path + " is no P-256 key");
    }
    loaded.release();
    return std::unique_ptr<Botan::ECDSA_PrivateKey>(key);
}

}  // namespace pnc::provisioning
