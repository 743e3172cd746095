// What a power loss leaves of a token change, put right at start over a fresh
// token: the token states of an interrupted replacement are laid out by hand,
// one for each write a kill can follow, with the change's record in a real
// key-value store; the recovery must then leave exactly the new objects.
#include <gtest/gtest.h>

#include <botan/auto_rng.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Persistence.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "crypto/TeeConnectionScope.h"
#include "crypto/TokenChange.h"
#include "crypto/TokenChangeRecovery.h"
#include "platform/log/CaptureSink.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/X509_CertificateProperties.h"
#include "tests/common/ReadFile.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/crypto/CertificateFactory.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/TokenSession.h"

namespace pnc::pnc_common {
namespace {

using Botan::PKCS11::ObjectClass;
using Kind = TokenChange::Kind;
using Bytes = std::vector<std::uint8_t>;
using pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope;

const std::string kCertificate = "5_53";
const std::string kKey = "5_63";
const std::string kStagedCertificate = "5_153";
const std::string kStagedKey = "5_163";

Botan::X509_DN Subject(const std::string& common_name) {
    Botan::X509_DN subject;
    subject.add_attribute("X520.CommonName", common_name);
    return subject;
}

class TokenChangeRecoveryTest : public ::testing::Test {
protected:
    TokenChangeRecoveryTest() { records->InitComponentsFactory(); }

    // The replacement of the slot's certificate and key as the contract
    // installation records it.
    TokenChange Replacement() {
        TokenChange change(*wrapper, records, "contract slot 3");
        change.Promote(Kind::Certificate, kCertificate).Promote(Kind::PrivateKey, kKey);
        return change;
    }
    // The new contract's certificate and key under their staging labels.
    void StageNewContract() {
        token.AddCertificate(kStagedCertificate, new_contract.certificate);
        token.AddPrivateKey(kStagedKey, *new_contract.key);
    }
    // Stores the replacement's record as the installation does, holding the
    // token connection: the token read again must show the staged objects.
    bool RecordReplacement() {
        const TeeConnectionScope connection(wrapper);
        return Replacement().Record();
    }

    Bytes CertificateUnder(const std::string& label) {
        const TeeConnectionScope connection(wrapper);
        Bytes der;
        Bytes fingerprint;
        wrapper->GetX509CrtDataAndHashValue(label, der, fingerprint);
        return der;
    }

    // OpenSSL verifies, with the certificate under `certificate`, a signature
    // that the key under `key` made.
    bool KeyMatches(const std::string& key, const std::string& certificate) {
        Bytes message(64);
        Botan::AutoSeeded_RNG().randomize(message.data(), message.size());
        Bytes signature = message;
        {
            const TeeConnectionScope connection(wrapper);
            if (!wrapper->SignData(signature, key, true)) {
                return false;
            }
        }
        return openssl.VerifiesMessage(CertificateUnder(certificate), message, signature);
    }

    // The slot holds exactly `contract`, nothing is staged, nothing recorded.
    void ExpectSlotHolds(const CertificateFactory::Issued& contract, const std::string& state) {
        EXPECT_EQ(CertificateUnder(kCertificate), contract.certificate.BER_encode()) << state;
        EXPECT_TRUE(KeyMatches(kKey, kCertificate)) << state;
        EXPECT_FALSE(token.Contains(kStagedCertificate, ObjectClass::Certificate)) << state;
        EXPECT_FALSE(token.Contains(kStagedKey, ObjectClass::PrivateKey)) << state;
        EXPECT_TRUE(records->TokenChanges().value().empty()) << state;
    }

    provisioning::FreshToken token;
    test::TemporaryDataDir data;
    ara::log::CaptureSink capture;
    OpensslCli openssl;
    std::shared_ptr<CCryptoLibraryWrapperBotan_new_NUVA> wrapper =
        std::make_shared<CCryptoLibraryWrapperBotan_new_NUVA>();
    std::shared_ptr<pnc_service::pnc_service_persistence::Persistence> records =
        std::make_shared<pnc_service::pnc_service_persistence::Persistence>();
    CertificateFactory factory{token.Pki()};
    const CertificateFactory::Issued old_contract = factory.WithSerial(Subject("A"), 1);
    const CertificateFactory::Issued new_contract = factory.WithSerial(Subject("B"), 2);
};

TEST_F(TokenChangeRecoveryTest, AReplacementIsCompletedFromEveryWriteItCanBeInterruptedAfter) {
    // The token after each write of the replacement, in the order it makes
    // them: the record, the old certificate and key removed, then each staged
    // object copied to its label and removed.
    struct Interruption {
        const char* after;
        bool old_certificate;
        bool old_key;
        bool staged_certificate;
        bool new_certificate;
        bool staged_key;
        bool new_key;
    };
    const Interruption interruptions[] = {
        {"the record", true, true, true, false, true, false},
        {"the old certificate's removal", false, true, true, false, true, false},
        {"the old key's removal", false, false, true, false, true, false},
        {"the certificate's copy", false, false, true, true, true, false},
        {"the staged certificate's removal", false, false, false, true, true, false},
        {"the key's copy", false, false, false, true, true, true},
        {"the staged key's removal", false, false, false, true, false, true},
    };
    const auto clear_slot = [&] {
        for (const auto& [label, object_class] :
             {std::pair{kCertificate, ObjectClass::Certificate}, std::pair{kKey, ObjectClass::PrivateKey},
              std::pair{kStagedCertificate, ObjectClass::Certificate},
              std::pair{kStagedKey, ObjectClass::PrivateKey}}) {
            token.Remove(label, object_class);
        }
    };
    for (const auto& at : interruptions) {
        // The record is stored over both staged objects, before any write
        // that a kill can follow.
        clear_slot();
        StageNewContract();
        ASSERT_TRUE(RecordReplacement());
        clear_slot();
        if (at.old_certificate) {
            token.AddCertificate(kCertificate, old_contract.certificate);
        }
        if (at.old_key) {
            token.AddPrivateKey(kKey, *old_contract.key);
        }
        if (at.staged_certificate) {
            token.AddCertificate(kStagedCertificate, new_contract.certificate);
        }
        if (at.new_certificate) {
            token.AddCertificate(kCertificate, new_contract.certificate);
        }
        if (at.staged_key) {
            token.AddPrivateKey(kStagedKey, *new_contract.key);
        }
        if (at.new_key) {
            token.AddPrivateKey(kKey, *new_contract.key);
        }

        TokenChangeRecovery::Run(wrapper, records);
        ExpectSlotHolds(new_contract, at.after);
        EXPECT_TRUE(capture.ContainsFragment("Token change of contract slot 3 was interrupted: it is complete"))
            << at.after;
    }
    EXPECT_TRUE(
        capture.Contains("Token change of contract slot 3 was interrupted: the staged private key 5_163 "
                         "becomes 5_63"));
}

TEST_F(TokenChangeRecoveryTest, APromotionCountsAsMadeOnlyWithItsFinalObjectThere) {
    // The certificate's promotion lost to a power loss that kept the staged
    // object's removal and not its copy: the old objects gone, the key still
    // staged.
    StageNewContract();
    ASSERT_TRUE(RecordReplacement());
    token.Remove(kStagedCertificate, ObjectClass::Certificate);

    TokenChangeRecovery::Run(wrapper, records);
    EXPECT_EQ(records->TokenChanges().value().count("contract slot 3"), 1u) << "the change is not complete";
    EXPECT_TRUE(token.Contains(kStagedKey, ObjectClass::PrivateKey));
    EXPECT_FALSE(capture.ContainsFragment("Token change of contract slot 3 was interrupted: it is complete"));
    EXPECT_TRUE(
        capture.Contains("Token change of contract slot 3 was interrupted: the certificate 5_53 is neither staged nor "
                         "there; the change stays recorded"));
}

TEST_F(TokenChangeRecoveryTest, WithoutARecordTheStagedObjectsGoAndTheOldOnesStay) {
    token.AddCertificate(kCertificate, old_contract.certificate);
    token.AddPrivateKey(kKey, *old_contract.key);
    StageNewContract();

    TokenChangeRecovery::Run(wrapper, records);
    ExpectSlotHolds(old_contract, "no record");
    EXPECT_TRUE(
        capture.Contains("The certificate 5_153 staged for contract slot 3 is removed: its change was "
                         "interrupted before the swap"));
}

TEST_F(TokenChangeRecoveryTest, RemnantsOfInterruptedCreationsGoAndTheTrustAnchorStays) {
    const std::string pin = token.Pin();
    {
        provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        // A key the token holds with its class but without the label a
        // creation would have written next.
        Botan::PKCS11::AttributeContainer unlabelled(ObjectClass::PrivateKey);
        unlabelled.add_numeric(CKA_KEY_TYPE, CKK_EC);
        unlabelled.add_binary(CKA_EC_PARAMS, old_contract.key->domain().DER_encode(Botan::EC_DOMPAR_ENC_OID));
        unlabelled.add_binary(CKA_VALUE, Botan::BigInt::encode_1363(old_contract.key->private_value(), 32));
        unlabelled.add_bool(CKA_TOKEN, true);
        Botan::PKCS11::Object::create(session.Get(), unlabelled);
    }
    // SoftHSM2 makes an object's file first and writes its attributes into it
    // afterwards: cut after the file's generation number, as a kill in
    // between leaves it, the object has no attribute at all.
    token.AddCertificate("5_99", old_contract.certificate);
    std::filesystem::path newest;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(token.Directory())) {
        if (entry.path().extension() == ".object" &&
            (newest.empty() || entry.last_write_time() > std::filesystem::last_write_time(newest))) {
            newest = entry.path();
        }
    }
    ASSERT_FALSE(newest.empty());
    std::filesystem::resize_file(newest, 8);

    TokenChangeRecovery::Run(wrapper, records);
    EXPECT_TRUE(
        capture.Contains("2 token objects without a label are removed: remnants of writes that were "
                         "interrupted"));
    EXPECT_FALSE(std::filesystem::exists(newest));
    const TeeConnectionScope connection(wrapper);
    EXPECT_EQ(wrapper->RemoveObjectsWithoutLabel(), 0u);
    for (const char* label : {"1_11", "1_12", "1_13", "1_14", "1_15"}) {
        EXPECT_TRUE(wrapper->CheckIfCertificatePresentInStore_ByLabel(label)) << label;
    }
    EXPECT_TRUE(wrapper->CheckIfPrivateKeyPresentInStore_ByLabel("1_10"));
}

TEST_F(TokenChangeRecoveryTest, ARecordTheTokenCannotCompleteStaysAndKeepsItsStagedObjects) {
    token.AddUndeletableCertificate(kCertificate, old_contract.certificate);
    StageNewContract();
    ASSERT_TRUE(RecordReplacement());
    ASSERT_TRUE(records->StoreTokenChange("root CA container", "not a record"));

    TokenChangeRecovery::Run(wrapper, records);
    EXPECT_EQ(records->TokenChanges().value().count("contract slot 3"), 1u) << "tried again at the next start";
    EXPECT_EQ(records->TokenChanges().value().count("root CA container"), 0u) << "a record that cannot be read goes";
    EXPECT_TRUE(token.Contains(kStagedCertificate, ObjectClass::Certificate));
    EXPECT_TRUE(token.Contains(kStagedKey, ObjectClass::PrivateKey));
    EXPECT_TRUE(
        capture.Contains("Token change of contract slot 3 was interrupted: the staged certificate 5_153 "
                         "cannot become 5_53; the change stays recorded"));
}

TEST_F(TokenChangeRecoveryTest, AnInterruptedChangeStoresItsValuesWithTheirTypes) {
    // As a factory reset records its values: a text, a number and a removal.
    ASSERT_TRUE(records->SaveKeyValue("csr", "the container of a request"));
    records->Store_PNCVechicleCertificateStatus(
        pnc_service::pnc_service_persistence::Persistence::PNC_VEHICLE_CERTIFICATE_STATUS::PRESENT);
    token.AddCertificate(kCertificate, old_contract.certificate);
    TokenChange change(*wrapper, records, "factory reset");
    change.Remove(Kind::Certificate, kCertificate)
        .SetValue("fct_rst", ara::per::KvsType("2030-06-01T12:00:00.000+00:00"))
        .SetValue("pncVehCertifStatus", ara::per::KvsType(std::uint8_t{0}))
        .SetValue("csr", ara::per::KvsType());
    ASSERT_TRUE(change.Record());

    TokenChangeRecovery::Run(wrapper, records);
    EXPECT_FALSE(token.Contains(kCertificate, ObjectClass::Certificate));
    EXPECT_TRUE(records->TokenChanges().value().empty());
    const auto stored = nlohmann::json::parse(test::ReadFile(data.Path() / "Key_Value_Port.json"))["entries"];
    EXPECT_EQ(stored["fct_rst"], (nlohmann::json{{"type", "text"}, {"value", "2030-06-01T12:00:00.000+00:00"}}));
    EXPECT_EQ(stored["pncVehCertifStatus"], (nlohmann::json{{"type", "u8"}, {"value", 0}}));
    EXPECT_FALSE(stored.contains("csr"));
    EXPECT_TRUE(capture.Contains("Token change of factory reset was interrupted: csr is removed"));
    EXPECT_TRUE(capture.Contains("Token change of factory reset was interrupted: pncVehCertifStatus is stored as 0"));
}

TEST_F(TokenChangeRecoveryTest, RecordsThatCannotBeReadKeepTheStagedObjectsForTheNextStart) {
    // The replacement cut after the old certificate's removal: the staged
    // objects are the only whole copy of the slot's contract.
    token.AddPrivateKey(kKey, *old_contract.key);
    StageNewContract();
    ASSERT_TRUE(RecordReplacement());
    const std::string missing = (data.Path() / "not mounted").string();
    const struct {
        const char* why;
        std::string folder;
    } unreadable[] = {
        {"the data folder is missing", missing},
        {"the store is held by another process", data.Path().string()},
    };
    for (const auto& start : unreadable) {
        ::setenv("PNC_DATA_DIR", start.folder.c_str(), 1);
        capture.Clear();
        TokenChangeRecovery::Run(wrapper, std::make_shared<pnc_service::pnc_service_persistence::Persistence>());
        ::setenv("PNC_DATA_DIR", data.Path().c_str(), 1);
        EXPECT_TRUE(token.Contains(kStagedCertificate, ObjectClass::Certificate)) << start.why;
        EXPECT_TRUE(token.Contains(kStagedKey, ObjectClass::PrivateKey)) << start.why;
        EXPECT_TRUE(capture.Contains("The token change records in the data folder " + start.folder +
                                     " cannot be read: staged token objects are kept for a start that can "
                                     "read them"))
            << start.why;
    }

    TokenChangeRecovery::Run(wrapper, records);
    ExpectSlotHolds(new_contract, "the records read again");
}

}  // namespace
}  // namespace pnc::pnc_common
