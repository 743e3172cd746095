#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pnc::pnc_common {

// The OpenSSL command line as an independent implementation for tests,
// working in a scratch folder of its own that is removed afterwards.
class OpensslCli {
public:
    struct Result {
        int exit_code;
        std::string output;  // standard output and error
    };

    OpensslCli();
    ~OpensslCli();
    OpensslCli(const OpensslCli&) = delete;
    OpensslCli& operator=(const OpensslCli&) = delete;

    // Runs "openssl <arguments>" in the scratch folder.
    Result Run(const std::string& arguments) const;
    std::string Path(const std::string& name) const { return m_directory + "/" + name; }
    void Write(const std::string& name, const std::vector<std::uint8_t>& content) const;
    void Write(const std::string& name, const std::string& content) const;
    std::vector<std::uint8_t> Read(const std::string& name) const;
    // Whether OpenSSL accepts `r_s` (r || s, as a token signs) as an ECDSA
    // signature over the SHA-256 of `message` by the key of the DER
    // certificate.
    bool VerifiesMessage(const std::vector<std::uint8_t>& certificate_der, const std::vector<std::uint8_t>& message,
                         const std::vector<std::uint8_t>& r_s) const;
    // Whether `openssl pkeyutl -verify` accepts `r_s` as a signature of `challenge` itself (not hashed
    // first: the challenge is taken as the digest) by the key of the DER certificate.
    bool VerifiesChallenge(const std::vector<std::uint8_t>& certificate_der, const std::vector<std::uint8_t>& challenge,
                           const std::vector<std::uint8_t>& r_s) const;
    // The same for a signature already in DER, handed to `openssl pkeyutl -sigfile` as it is.
    bool VerifiesChallengeDer(const std::vector<std::uint8_t>& certificate_der,
                              const std::vector<std::uint8_t>& challenge,
                              const std::vector<std::uint8_t>& der_signature) const;

private:
    std::string m_directory;
    // The PEM public key of each certificate VerifiesMessage was given, by its DER.
    mutable std::map<std::vector<std::uint8_t>, std::string> m_public_keys;
};

}  // namespace pnc::pnc_common
