/*
 * Encrypts and decrypts a contract key with OpenSSL commands, and loads the values and the OEM key
 * of a captured exchange. Both directions put their inputs into the scratch folder of the
 * OpensslCli, derive the ECDH secret into z.bin, let AesKey turn that file into the AES key and
 * then run enc. The commands hand data on through files with fixed names, so their order matters,
 * and a later call on the same OpensslCli overwrites what an earlier one left.
 */
#include "tests/crypto/ContractKeyVectors.h"

#include <botan/bigint.h>
#include <botan/data_src.h>
#include <botan/hex.h>
#include <botan/pkcs8.h>
#include <botan/system_rng.h>
#include <botan/x509_key.h>

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace pnc::pnc_common {

namespace {

void Require(const OpensslCli::Result& result, const std::string& step) {
    if (result.exit_code != 0) {
        throw std::runtime_error("openssl " + step + " failed: " + result.output);
    }
}

// The AES key of the concatenation KDF over the shared secret in z.bin, as hex digits.
std::string AesKey(const OpensslCli& openssl) {
    const auto kdf =
        openssl.Run("kdf -keylen 16 -kdfopt digest:SHA256 -kdfopt hexkey:" + Botan::hex_encode(openssl.Read("z.bin")) +
                    " -kdfopt hexinfo:015556 SSKDF");
    Require(kdf, "kdf");
    std::string aes_key;
    for (char c : kdf.output) {
        // OpenSSL prints the derived key as hex pairs with colons between them and a line end.
        // Keeping just the hex digits turns the 16 octets into the 32 digits that enc takes after
        // -K.
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            aes_key.push_back(c);
        }
    }
    return aes_key;
}

}  // namespace

EncryptedContractKey EncryptContractKey(const OpensslCli& openssl, const Botan::Public_Key& vehicle_key,
                                        const Botan::ECDSA_PrivateKey& contract_key) {
    openssl.Write("vehicle.pem", Botan::X509::PEM_encode(vehicle_key));
    // The fixed width of 32 octets keeps leading zeros of the scalar. It also makes exactly two
    // AES blocks, which -nopad needs, as it refuses input that is no multiple of 16.
    openssl.Write("scalar.bin", Botan::unlock(Botan::BigInt::encode_1363(contract_key.private_value(), 32)));
    Require(openssl.Run("ecparam -name prime256v1 -genkey -noout -out ephemeral.pem"), "ecparam");
    Require(openssl.Run("pkeyutl -derive -inkey ephemeral.pem -peerkey vehicle.pem -out z.bin"), "pkeyutl -derive");
    const std::string aes_key = AesKey(openssl);
    Botan::System_RNG rng;
    const std::vector<std::uint8_t> iv = Botan::unlock(rng.random_vec(16));
    Require(openssl.Run("enc -aes-128-cbc -nopad -K " + aes_key + " -iv " + Botan::hex_encode(iv) +
                        " -in scalar.bin -out ciphertext.bin"),
            "enc");
    Require(openssl.Run("pkey -in ephemeral.pem -pubout -outform DER -out ephemeral.der"), "pkey");
    const std::vector<std::uint8_t> spki = openssl.Read("ephemeral.der");
    EncryptedContractKey result;
    // The DER form of a P-256 public key ends with the uncompressed point: one octet 04, then X
    // and Y of 32 octets each, 65 in all.
    result.peer_point.assign(spki.end() - 65, spki.end());
    result.encrypted_key = iv;
    const std::vector<std::uint8_t> ciphertext = openssl.Read("ciphertext.bin");
    // 16 octets of IV and 32 of ciphertext give 48 octets, the layout that DecryptContractKey
    // splits again at offset 16.
    result.encrypted_key.insert(result.encrypted_key.end(), ciphertext.begin(), ciphertext.end());
    return result;
}

std::vector<std::uint8_t> DecryptContractKey(const OpensslCli& openssl, const Botan::ECDSA_PrivateKey& vehicle_key,
                                             const EncryptedContractKey& encrypted) {
    // Checked first because the iterators at begin() + 16 below would otherwise lie beyond the
    // end.
    if (encrypted.encrypted_key.size() < 16) {
        throw std::runtime_error("no IV in front of the encrypted key");
    }
    openssl.Write("vehicle-key.pem", Botan::PKCS8::PEM_encode(vehicle_key));
    // As id-ecPublicKey, which OpenSSL reads (Botan names an ECDH key by an OID of its own).
    const Botan::ECDSA_PublicKey peer(vehicle_key.domain(), vehicle_key.domain().OS2ECP(encrypted.peer_point));
    openssl.Write("peer.pem", Botan::X509::PEM_encode(peer));
    Require(openssl.Run("pkeyutl -derive -inkey vehicle-key.pem -peerkey peer.pem -out z.bin"), "pkeyutl -derive");
    const std::string aes_key = AesKey(openssl);
    const std::vector<std::uint8_t> iv(encrypted.encrypted_key.begin(), encrypted.encrypted_key.begin() + 16);
    openssl.Write("encrypted.bin", std::vector<std::uint8_t>(encrypted.encrypted_key.begin() + 16,
                                                             encrypted.encrypted_key.end()));
    Require(openssl.Run("enc -d -aes-128-cbc -nopad -K " + aes_key + " -iv " + Botan::hex_encode(iv) +
                        " -in encrypted.bin -out decrypted.bin"),
            "enc -d");
    return openssl.Read("decrypted.bin");
}

std::string EverestFile(const std::string& name) {
    return std::string(PNC_TEST_DATA) + "/crypto/everest-capture/" + name;
}

std::map<std::string, std::string> EverestVector() {
    std::map<std::string, std::string> values;
    std::ifstream in(EverestFile("vector.txt"));
    for (std::string line; std::getline(in, line);) {
        const auto separator = line.find(" = ");
        if (!line.empty() && line[0] != '#' && separator != std::string::npos) {
            // Splits at the first " = " and skips its three characters, so "A = b = c" gives the
            // value "b = c" under "A". A repeated name keeps its last value.
            values[line.substr(0, separator)] = line.substr(separator + 3);
        }
    }
    return values;
}

std::unique_ptr<Botan::ECDSA_PrivateKey> EverestOemKey(const OpensslCli& openssl) {
    // at() throws std::out_of_range when vector.txt has no OemKeyPassword, which is also what
    // happens when the file cannot be opened, as the map is then empty.
    Require(openssl.Run("pkey -in '" + EverestFile("OEM_LEAF.key") +
                        "' -passin pass:" + EverestVector().at("OemKeyPassword") + " -out oem.pem"),
            "pkey");
    const auto octets = openssl.Read("oem.pem");
    Botan::DataSource_Memory source(octets);
    auto loaded = Botan::PKCS8::load_key(source);
    auto* key = dynamic_cast<Botan::ECDSA_PrivateKey*>(loaded.get());
    if (key == nullptr) {
        throw std::runtime_error("the OEM key is no ECDSA key");
    }
    // Released only after the cast has succeeded: until then loaded still owns the key and frees
    // it if the throw above is taken.
    loaded.release();
    return std::unique_ptr<Botan::ECDSA_PrivateKey>(key);
}

}  // namespace pnc::pnc_common
