/*
 * These tests drive the PKCS#11 wrappers against a token provisioned anew for each test. The
 * fixture builds a chain from token to module, first available slot and session, and each test
 * body starts with that session open but not logged in. Tests that look up or create objects call
 * LogIn first, then go through an ObjectFinder or the certificate store on the same session.
 * Objects are addressed by labels such as "1_10", and the class in the search template decides
 * which kind can match.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/pkcs11/Module.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/ObjectFinder.h"
#include "platform/pkcs11/PKCS11_Certificate_Store.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "platform/pkcs11/Session.h"
#include "platform/pkcs11/Slot.h"
#include "platform/pkcs11/X509_CertificateProperties.h"
#include "tools/pnc-provision/FreshToken.h"

namespace Botan::PKCS11 {
namespace {

using pnc::provisioning::FreshToken;
using pnc::provisioning::PkiRole;

class TokenLayerTest : public ::testing::Test {
protected:
    void LogIn() {
        const std::string pin = token.Pin();
        session.login(UserType::User, secure_vector<uint8_t>(pin.begin(), pin.end()));
    }

    // Counts handles of whatever class the template names, private keys included. PKCS#11 allows
    // one active search per session, so the finder lives only for this call and the tests can
    // search several times in a row.
    std::size_t CertificatesFound(AttributeContainer& search, std::size_t max) {
        ObjectFinder finder(session, search);
        return finder.find(max).size();
    }

    // Members are built in this order and destroyed in reverse: the token must exist before slots
    // are listed, and the session goes before the slot and module it was opened from.
    FreshToken token;
    Module module{""};
    // at(0) throws when no slot is available, so a missing token fails the test during
    // construction.
    Slot slot{module, Slot::get_available_slots(module, true).at(0)};
    Session session{slot, false};
};

TEST_F(TokenLayerTest, OnlyTheInitialisedTokenIsAvailable) {
    EXPECT_EQ(Slot::get_available_slots(module, true).size(), 1u) << "SoftHSM2's free slot is left out";
    EXPECT_EQ(slot.get_token_label(), "pnc");
    ::setenv("PNC_TOKEN_LABEL", "other", 1);
    // The module was loaded before the label changed, so an empty list shows that the variable is
    // read on each call.
    EXPECT_TRUE(Slot::get_available_slots(module, true).empty());
}

TEST_F(TokenLayerTest, AWrongPinIsRefused) {
    try {
        // The parentheses matter: they give eight '0' characters, where braces would give just two
        // bytes, 8 and '0'.
        session.login(UserType::User, secure_vector<uint8_t>(8, '0'));
        FAIL() << "login with a wrong PIN succeeded";
    } catch (const PKCS11_ReturnError& e) {
        EXPECT_EQ(e.get_return_value(), static_cast<CK_RV>(CKR_PIN_INCORRECT));
    }
}

TEST_F(TokenLayerTest, AModuleThatDoesNotLoadThrows) {
    EXPECT_THROW(Module("/nonexistent/libmodule.so"), Botan::Invalid_Argument);
}

TEST_F(TokenLayerTest, ModulesOfOnePathShareTheInitialisedLibrary) {
    auto second = std::make_unique<Module>("");
    EXPECT_EQ(Slot::get_available_slots(*second, true).size(), 1u);
    // C_Finalize acts on the library for the whole process, so destroying one module must not
    // finalise it while another uses it. The login and search below go through the first module's
    // session to show that.
    second.reset();
    LogIn();  // the first module is still initialised
    AttributeContainer search(ObjectClass::PrivateKey);
    search.add_label("1_10");
    EXPECT_EQ(CertificatesFound(search, 100), 1u);
}

TEST_F(TokenLayerTest, ASearchByClassAloneNeverYieldsTheInitialTrustAnchor) {
    LogIn();
    AttributeContainer certificates(ObjectClass::Certificate);
    EXPECT_EQ(CertificatesFound(certificates, 100), 0u);
    AttributeContainer keys(ObjectClass::PrivateKey);
    EXPECT_EQ(CertificatesFound(keys, 100), 0u);
    AttributeContainer by_label(ObjectClass::Certificate);
    by_label.add_label("1_11");
    EXPECT_EQ(CertificatesFound(by_label, 100), 1u);
}

TEST_F(TokenLayerTest, ASearchYieldsAtMostTheHandlesAskedFor) {
    LogIn();
    // The labels run from 5_200 to 5_304 over one and the same certificate, so the two finds below
    // must return 100 and then the remaining 5.
    for (int i = 0; i < 105; ++i) {
        X509_CertificateProperties properties(token.Pki().Certificate(PkiRole::MoRootCa));
        properties.add_label("5_" + std::to_string(200 + i));
        Object::create(session, properties);  // session objects are enough here
    }
    AttributeContainer search(ObjectClass::Certificate);
    ObjectFinder finder(session, search);
    EXPECT_EQ(finder.find(100).size(), 100u) << "the trust anchor certificates do not count";
    EXPECT_EQ(finder.find(100).size(), 5u) << "a further call goes on where the first stopped";
    finder.finish();
}

TEST_F(TokenLayerTest, CertificateStoreFindsByLabel) {
    LogIn();
    PKCS11_Certificate_Store store(session, module);
    const auto found = store.find_cert_by_label("1_12");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, token.Pki().Certificate(PkiRole::OemRootCa));
    // A well-formed label with no certificate, a string of another form and a label held by
    // another class all give null instead of an exception.
    EXPECT_EQ(store.find_cert_by_label("5_21"), nullptr);
    EXPECT_EQ(store.find_cert_by_label("not a label"), nullptr);
    EXPECT_EQ(store.find_cert_by_label("1_10"), nullptr) << "1_10 is a private key";
}

}  // namespace
}  // namespace Botan::PKCS11
