/*
 * Hands the fixture's wrapper and store to the process-wide proxy before each test, takes them
 * away afterwards, and holds the checks the action tests share. The proxy is reset before the
 * resources are set, since new ones do not reach a visitor made earlier. KeySignsFor signs in the
 * token and verifies outside it, so a pass ties the private key to the certificate.
 */
#include "tests/certificate_handler/ActionTest.h"

#include <botan/system_rng.h>

#include <cstdlib>

#include "crypto/TeeConnectionScope.h"
#include "tests/common/PinFile.h"

namespace pnc::action_test {

std::string DerOctets(const Botan::X509_Certificate& certificate) {
    const auto der = certificate.BER_encode();
    return std::string(der.begin(), der.end());
}

ActionTest::ActionTest() {
    Proxy::instance().ResetResources();
    Proxy::instance().SetResourcesRef(journaling_wrapper, credential_store);
}

ActionTest::~ActionTest() { Proxy::instance().ResetResources(); }

void ActionTest::UseWrongPin() {
    const std::string path = token.Directory() + "/wrong.pin";
    test::WritePinFile(path, test::WrongPin(token.Pin()));
    // FreshToken restores the variable when it ends.
    ::setenv("PNC_TOKEN_PIN_FILE", path.c_str(), 1);
}

bool ActionTest::KeySignsFor(const std::string& label, const std::vector<std::uint8_t>& certificate_der) {
    std::vector<std::uint8_t> message(100);
    Botan::System_RNG().randomize(message.data(), message.size());
    // SignData returns the signature in the buffer that held the message, so the message is kept
    // apart for the check.
    std::vector<std::uint8_t> signature = message;
    {
        const pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(
            journaling_wrapper);
        if (!connection.Connected() || !journaling_wrapper->SignData(signature, label, true)) {
            return false;
        }
    }
    return openssl.VerifiesMessage(certificate_der, message, signature);
}

std::vector<std::string> ActionTest::LinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& line : capture.Lines()) {
        // Searching backwards from position 0 matches only at the start of the line.
        if (line.text.rfind(prefix, 0) == 0) {
            lines.push_back(line.text);
        }
    }
    return lines;
}

}  // namespace pnc::action_test
