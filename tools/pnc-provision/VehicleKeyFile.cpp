#include "tools/pnc-provision/VehicleKeyFile.h"

#include <botan/alg_id.h>
#include <botan/asn1_oid.h>
#include <botan/ber_dec.h>
#include <botan/data_src.h>
#include <botan/der_enc.h>
#include <botan/ec_group.h>
#include <botan/pem.h>
#include <botan/pkcs8.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace pnc::provisioning {
namespace {

// The form `openssl ecparam -genkey` writes, often after an "EC PARAMETERS" block.
constexpr char kSec1Begin[] = "-----BEGIN EC PRIVATE KEY-----";
// An encrypted key as `openssl genpkey -aes128` (PKCS#8) or `openssl ec -aes128` (SEC1) writes it.
constexpr char kEncryptedPkcs8Begin[] = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
constexpr char kEncryptedPemHeader[] = "Proc-Type: 4,ENCRYPTED";
// What every PEM block begins with; a key without it is most likely DER.
constexpr char kPemBegin[] = "-----BEGIN";

// An RFC 5915 ECPrivateKey names its curve inside; Botan takes the curve from
// the algorithm identifier that PKCS#8 wraps around the same structure.
std::unique_ptr<Botan::Private_Key> LoadSec1(const std::string& pem) {
    Botan::DataSource_Memory source(pem);
    const Botan::secure_vector<std::uint8_t> der = Botan::PEM_Code::decode_check_label(source, "EC PRIVATE KEY");
    Botan::OID curve;
    Botan::secure_vector<std::uint8_t> secret;
    Botan::BER_Decoder(der)
        .start_cons(Botan::SEQUENCE)
        .decode_and_check<std::size_t>(1, "unknown ECPrivateKey version")
        .decode(secret, Botan::OCTET_STRING)
        .decode_optional(curve, Botan::ASN1_Tag(0), Botan::PRIVATE)
        .discard_remaining()
        .end_cons();
    if (curve.empty()) {
        throw std::runtime_error("the key names no curve");
    }
    std::vector<std::uint8_t> parameters;
    Botan::DER_Encoder(parameters).encode(curve);
    const Botan::AlgorithmIdentifier algorithm(Botan::OID::from_string("ECDSA"), parameters);
    return std::make_unique<Botan::ECDSA_PrivateKey>(algorithm, der);
}

}  // namespace

std::unique_ptr<Botan::ECDSA_PrivateKey> VehicleKeyFile::Load(const std::string& path) {
    std::unique_ptr<Botan::Private_Key> loaded;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw std::runtime_error("no such readable file");
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Botan would read a DER key and say only that its PKCS #8 version number is unknown.
        if (text.find(kPemBegin) == std::string::npos) {
            throw std::runtime_error("the file holds no PEM text (\"-----BEGIN\"); `openssl pkey -inform DER -in " +
                                     path + " -out KEY.pem` writes it as PEM");
        }
        // Botan would read the cipher's parameters as the key and say only that a length is too large.
        if (text.find(kEncryptedPkcs8Begin) != std::string::npos || text.find(kEncryptedPemHeader) != std::string::npos) {
            throw std::runtime_error("the key is encrypted; `openssl pkey -in " + path +
                                     " -out KEY.pem` writes it decrypted (it asks for the passphrase)");
        }
        const std::size_t sec1 = text.find(kSec1Begin);
        if (sec1 != std::string::npos) {
            loaded = LoadSec1(text.substr(sec1));
        } else {
            Botan::DataSource_Memory source(text);
            loaded = Botan::PKCS8::load_key(source);
        }
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read the vehicle key " + path +
                                 " as an unencrypted PKCS#8 or SEC1 (\"EC PRIVATE KEY\") PEM key: " + e.what());
    }
    auto* key = dynamic_cast<Botan::ECDSA_PrivateKey*>(loaded.get());
    if (key == nullptr || key->domain() != Botan::EC_Group("secp256r1")) {
        throw std::runtime_error("the vehicle key " + path + " is no P-256 key");
    }
    loaded.release();
    return std::unique_ptr<Botan::ECDSA_PrivateKey>(key);
}

}  // namespace pnc::provisioning
