/*
 * Runs openssl in a private temporary folder and exchanges data with it through files there. The
 * Verifies methods write certificate, data and signature under fixed names and judge by the exit
 * code alone, so calls on one object must not overlap. VerifiesMessage also keeps extracted public
 * keys, which saves one openssl run for a certificate seen before.
 */
#include "tests/crypto/OpensslCli.h"

#include "tests/common/ShellCommand.h"
#include "tests/crypto/DerSignature.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pnc::pnc_common {

OpensslCli::OpensslCli() {
    std::string path = (std::filesystem::temp_directory_path() / "pnc-openssl-XXXXXX").string();
    // mkdtemp replaces the six X in place, so path holds the real folder name only after this
    // call.
    if (::mkdtemp(path.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder");
    }
    m_directory = path;
}

OpensslCli::~OpensslCli() {
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, which would end the
    // program if they left a destructor.
    std::filesystem::remove_all(m_directory, ignored);
}

OpensslCli::Result OpensslCli::Run(const std::string& arguments) const {
    const auto result = pnc::test::RunShellCommand("cd '" + m_directory + "' && openssl " + arguments + " 2>&1");
    return Result{result.exit_code, result.output};
}

void OpensslCli::Write(const std::string& name, const std::vector<std::uint8_t>& content) const {
    // The stream is a temporary, closed at the end of this statement, so the next command finds
    // the complete file.
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                      static_cast<std::streamsize>(content.size()));
}

void OpensslCli::Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
}

std::vector<std::uint8_t> OpensslCli::Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an exception.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool OpensslCli::VerifiesMessage(const std::vector<std::uint8_t>& certificate_der,
                                 const std::vector<std::uint8_t>& message,
                                 const std::vector<std::uint8_t>& r_s) const {
    // A certificate's key is taken out once: the sweeps verify signatures of
    // the same few certificates thousands of times.
    auto known = m_public_keys.find(certificate_der);
    if (known == m_public_keys.end()) {
        Write("signer.der", certificate_der);
        // dgst -verify takes a public key, not a certificate, hence this extra step; pkeyutl below
        // reads the certificate itself through -certin.
        const auto extracted = Run("x509 -inform DER -in signer.der -pubkey -noout");
        if (extracted.exit_code != 0) {
            // A failed extraction is not stored, so the next call with this certificate tries
            // again.
            return false;
        }
        known = m_public_keys.emplace(certificate_der, extracted.output).first;
    }
    Write("signer.pem", known->second);
    Write("message.bin", message);
    Write("signature.der", DerSignature(r_s));
    // Every nonzero exit code counts as not verified, be it a wrong signature or a file that
    // OpenSSL cannot read.
    return Run("dgst -sha256 -verify signer.pem -signature signature.der message.bin").exit_code == 0;
}

bool OpensslCli::VerifiesChallenge(const std::vector<std::uint8_t>& certificate_der,
                                   const std::vector<std::uint8_t>& challenge,
                                   const std::vector<std::uint8_t>& r_s) const {
    return VerifiesChallengeDer(certificate_der, challenge, DerSignature(r_s));
}

bool OpensslCli::VerifiesChallengeDer(const std::vector<std::uint8_t>& certificate_der,
                                      const std::vector<std::uint8_t>& challenge,
                                      const std::vector<std::uint8_t>& der_signature) const {
    Write("signer.der", certificate_der);
    Write("challenge.bin", challenge);
    Write("signature.der", der_signature);
    return Run("pkeyutl -verify -certin -keyform DER -inkey signer.der -in challenge.bin -sigfile signature.der")
               .exit_code == 0;
}

}  // namespace pnc::pnc_common
