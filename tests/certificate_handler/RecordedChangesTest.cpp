// What the change records leave when the store or the token refuses a step:
// the real actions and handler over a fresh token, with the records in a real
// key-value store that can be told to refuse the removal of one record, and
// a wrapper that can be told to refuse the token's k-th removal or
// relabelling. A restart opens the store again and runs the start's recovery.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Persistence.h"
#include "certificate_handler/CCHActBuilder_CreateVehicleCSR.h"
#include "certificate_handler/CCHActBuilder_InstallRootCACrtContainer.h"
#include "certificate_handler/CCHActBuilder_InstallVehicleCertificate.h"
#include "certificate_handler/CredentialObjects.h"
#include "crypto/TeeConnectionScope.h"
#include "crypto/TokenChange.h"
#include "crypto/TokenChangeBacklog.h"
#include "crypto/TokenChangeInProgress.h"
#include "crypto/TokenChangeRecovery.h"
#include "platform/settings/Settings.h"
#include "tests/certificate_handler/ContractResponse.h"
#include "tests/certificate_handler/ContractsCertificatesHandlerTest.h"
#include "tests/certificate_handler/FixedVin.h"
#include "tests/certificate_handler/RefusingRecords.h"
#include "tests/certificate_handler/Revocation.h"
#include "tests/certificate_handler/RootCaContainer.h"
#include "tests/certificate_handler/VehicleCertificateBackend.h"
#include "tests/common/ReadFile.h"
#include "tests/common/SystemCallFaults.h"
#include "tests/common/TemporaryDataDir.h"
#include "tools/pnc-provision/CertificateIssuer.h"
#include "tools/pnc-provision/TokenLabels.h"

namespace pnc::action_test {
namespace {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;
using pnc_service::pnc_service_persistence::Persistence;
using Botan::PKCS11::ObjectClass;
using provisioning::PkiRole;
using provisioning::TokenLabels;
using Bytes = std::vector<std::uint8_t>;
using Type = CCHAct_RevocationData::REVOCATION_DATA_TYPE;

const std::string kOtherEmaid = "DEABCC123ABC56";

class RecordedChangesTest : public ContractsCertificatesHandlerTest {
protected:
    RecordedChangesTest() {
        vin = FixedVin::Install("WPNC0000000000042");
        Open();
    }

    // The store and the actions over it, as a start opens them.
    void Open() {
        persistence = std::make_shared<Persistence>();
        persistence->InitComponentsFactory();
        records = std::make_shared<RefusingRecords>(persistence);
        Proxy::instance().ResetResources();
        Proxy::instance().SetResourcesRef(journaling_wrapper, credential_store, records);
    }
    // Every sync of a file or folder in `folder` fails from now on, as on a
    // medium with an I/O error.
    static void FailEverySync(const std::string& folder) {
        test::SystemCallFaults::Fail(test::SystemCallFaults::Call::kSync, EIO, folder, 1, true);
    }
    // A start over what the process left.
    void Restart() {
        Proxy::instance().ResetResources();
        // The store's file is locked while its persistence lives.
        records.reset();
        persistence.reset();
        Open();
        pnc_common::TokenChangeRecovery::Run(journaling_wrapper, records);
        StartUpStore();
    }

    std::unique_ptr<CCHAct_CreateVehicleCSR> RequestVehicleCertificate() {
        auto action = CCHAct_CreateVehicleCSR::make()->ActObj().TakeAction();
        action->Execute();
        return action;
    }
    std::unique_ptr<CCHAct_InstallVehicleCertificate> InstallVehicleCertificate(const Bytes& request) {
        auto action = CCHAct_InstallVehicleCertificate::make()->crt_leaf_data(backend.IssueChain(request)).TakeAction();
        action->Execute();
        return action;
    }
    ContractResponse OtherContract() const {
        const auto other = certificates.Issue(PkiRole::MoSubCa2, provisioning::CertificateIssuer::Subject(kOtherEmaid, "MO"),
                                              false, pnc_common::CertificateFactory::Utc("200101000000Z"),
                                              pnc_common::CertificateFactory::Utc("491231235959Z"));
        other_contract = other.certificate.BER_encode();
        return ContractResponse::For(openssl, token.Pki(), other.certificate, *other.key, kOtherEmaid);
    }
    ContractResponse TestPkiContract() const {
        return ContractResponse::For(openssl, token.Pki(), token.Pki().Certificate(PkiRole::Contract),
                                     token.Pki().Key(PkiRole::Contract), provisioning::TestPki::kContractEmaid);
    }

    Bytes CertificateUnder(const std::string& label) const {
        const pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(
            journaling_wrapper);
        Bytes der;
        Bytes fingerprint;
        journaling_wrapper->GetX509CrtDataAndHashValue(label, der, fingerprint);
        return der;
    }
    // "test PKI" or "other" for the whole contract of that name, "nothing"
    // for an empty slot, "broken" for anything else; staged objects of the
    // slot count as broken.
    std::string SlotHolds(int slot) {
        const auto label = [&](int kind) { return TokenLabels::ContractElement(kind, slot); };
        for (int kind : {13, 14, 15}) {
            if (token.Contains(label(kind), ObjectClass::Certificate)) {
                return "broken";
            }
        }
        if (token.Contains(label(16), ObjectClass::PrivateKey)) {
            return "broken";
        }
        const Bytes contract = CertificateUnder(label(5));
        const bool sub_cas = CertificateUnder(label(3)) == token.Pki().Certificate(PkiRole::MoSubCa1).BER_encode() &&
                             CertificateUnder(label(4)) == token.Pki().Certificate(PkiRole::MoSubCa2).BER_encode();
        if (contract.empty() && CertificateUnder(label(3)).empty() && CertificateUnder(label(4)).empty() &&
            !token.Contains(label(6), ObjectClass::PrivateKey)) {
            return "nothing";
        }
        if (!sub_cas || !KeySignsFor(label(6), contract)) {
            return "broken";
        }
        return contract == token.Pki().Certificate(PkiRole::Contract).BER_encode() ? "test PKI"
               : contract == other_contract                                          ? "other"
                                                                                     : "broken";
    }
    // "old" for the test PKI's vehicle certificate in set 0, "new" for the
    // last one issued in set 1, "broken" for anything else; a pending key
    // pair may be there, nothing staged.
    std::string VehicleHolds() {
        if (token.Contains("5_170", ObjectClass::Certificate) || token.Contains("5_171", ObjectClass::Certificate)) {
            return "broken";
        }
        const Bytes old_der = token.Pki().Certificate(PkiRole::Vehicle).BER_encode();
        if (CertificateUnder("5_70") == old_der && KeySignsFor("5_80", old_der) &&
            CertificateUnder("5_71").empty()) {
            return "old";
        }
        if (CertificateUnder("5_71") == backend.IssuedDer() && KeySignsFor("5_81", backend.IssuedDer()) &&
            CertificateUnder("5_70").empty() && !token.Contains("5_80", ObjectClass::PrivateKey) &&
            !token.Contains("5_91", ObjectClass::PublicKey)) {
            return "new";
        }
        return "broken";
    }
    // The root CA certificates under the labels of both groups and their
    // staging labels, read over one connection.
    std::map<std::string, Bytes> RootsHeld() const {
        std::map<std::string, Bytes> certificates_held;
        const pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(
            journaling_wrapper);
        for (const char group : {'2', '1'}) {
            for (char slot = '1'; slot <= '5'; ++slot) {
                const std::string label = std::string("5_") + group + slot;
                for (const auto& each : {label, pnc_common::TokenChange::StagingLabel(label)}) {
                    Bytes der;
                    Bytes fingerprint;
                    if (journaling_wrapper->GetX509CrtDataAndHashValue(each, der, fingerprint) && !der.empty()) {
                        certificates_held[each] = der;
                    }
                }
            }
        }
        return certificates_held;
    }
    nlohmann::json Stored() const {
        return nlohmann::json::parse(test::ReadFile(data.Path() / "Key_Value_Port.json"))["entries"];
    }
    // Every object of the slot and what was staged for it gone, then the
    // test PKI's contract seeded.
    void SeedOnlyContract(int slot) const {
        EmptySlot(slot);
        token.SeedContract(slot);
    }
    // Every object of the slot and what was staged for it gone.
    void EmptySlot(int slot) const {
        for (int kind : {3, 4, 5, 13, 14, 15}) {
            token.Remove(TokenLabels::ContractElement(kind, slot), ObjectClass::Certificate);
        }
        for (int kind : {6, 16}) {
            token.Remove(TokenLabels::ContractElement(kind, slot), ObjectClass::PrivateKey);
        }
    }

    // Runs `change` over what `prepare` lays out while the token refuses its
    // k-th removal or relabelling of one object, for k = 1, 2, ... until a
    // run makes fewer: once refusing that one only, once every later one too
    // until a restart. Then (after the restart) the credential `holds` must
    // be the old or the new one whole, with no record left: the first kind
    // of run leaves nothing for a restart to do.
    void EveryRefusal(const std::function<void()>& prepare, const std::function<void()>& change,
                      const std::function<std::string()>& holds, const std::vector<std::string>& whole) {
        for (const bool later_ones : {false, true}) {
            for (unsigned k = 1;; ++k) {
                const std::string context =
                    "refused from change " + std::to_string(k) + (later_ones ? " on" : " only");
                prepare();
                journaling_wrapper->RefuseChange(k, later_ones);
                change();
                const unsigned made = journaling_wrapper->Changes();
                journaling_wrapper->RefuseChange(0, false);
                if (later_ones) {
                    Restart();
                }
                const std::string now = holds();
                EXPECT_TRUE(now == whole[0] || now == whole[1]) << context << ": " << now;
                EXPECT_TRUE(records->TokenChanges().value().empty()) << context;
                if (made < k) {
                    break;
                }
            }
        }
    }

    test::TemporaryDataDir data;
    std::shared_ptr<Persistence> persistence;
    std::shared_ptr<RefusingRecords> records;
    std::shared_ptr<FixedVin> vin;
    VehicleCertificateBackend backend{openssl, token.Pki()};
    mutable Bytes other_contract;
};

TEST_F(RecordedChangesTest, ARecordTheStoreKeepsNeverUndoesALaterChangeOfItsObjects) {
    const struct Case {
        const char* name;
        std::function<void()> earlier;  // a change whose record's removal the store refuses
        const char* kept;               // that record
        std::function<void()> later;
        std::function<void()> expect;  // after a restart
    } cases[] = {
        {"a deletion, then an installation",
         [&] { EXPECT_EQ(Revoke(Type::E_RDT_OneContract, 3)->GetErrorType(), 0); }, "contract slot 3 deletion",
         [&] { EXPECT_EQ(OtherContract().Install(3)->GetErrorType(), 0); },
         [&] { EXPECT_EQ(SlotHolds(3), "other"); }},
        {"all contracts, then an installation",
         [&] { EXPECT_EQ(Revoke(Type::E_RDT_AllContracts)->GetErrorType(), 0); }, "all contracts",
         [&] { EXPECT_EQ(OtherContract().Install(3)->GetErrorType(), 0); },
         [&] {
             EXPECT_EQ(SlotHolds(3), "other");
             EXPECT_EQ(SlotHolds(0), "nothing");
         }},
        {"a factory reset, then a new vehicle certificate",
         [&] {
             const auto handler = std::make_shared<Handler>(journaling_wrapper, credential_store, timer, records);
             bool factoryState = false;
             handler->FactoryResetData({{"pncVehCertifStatus", ara::per::KvsType(std::uint8_t{0})},
                                        {"fct_rst", ara::per::KvsType("2030-06-01T12:00:00.000+00:00")},
                                        {"csr", ara::per::KvsType()}},
                                       factoryState);
         },
         "factory reset",
         [&] {
             const auto request = RequestVehicleCertificate();
             ASSERT_EQ(request->GetErrorType(), 0);
             EXPECT_EQ(InstallVehicleCertificate(request->GetCsrData())->GetErrorType(), 0);
             // As the vehicle road stores it after the installation.
             persistence->Store_PNCVechicleCertificateStatus(Persistence::PNC_VEHICLE_CERTIFICATE_STATUS::PRESENT);
             EXPECT_TRUE(persistence->SaveKeyValue("csr", "the container of the request"));
         },
         [&] {
             EXPECT_EQ(CertificateUnder("5_71"), backend.IssuedDer());
             EXPECT_TRUE(KeySignsFor("5_81", backend.IssuedDer()));
             EXPECT_EQ(Stored()["pncVehCertifStatus"], (nlohmann::json{{"type", "u8"}, {"value", 2}}));
             EXPECT_TRUE(Stored().contains("csr"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        token.SeedContract(0);
        token.SeedContract(3);
        token.SeedVehicle(0);
        StartUpStore();
        records->refused_removal = c.kept;
        c.earlier();
        ASSERT_EQ(records->TokenChanges().value().count(c.kept), 1u) << "the store refused its removal";
        EXPECT_TRUE(capture.Contains("Token change of " + std::string(c.kept) +
                                     " has ended, but the store keeps its record: the record is carried out again "
                                     "before its objects change next"));
        c.later();
        EXPECT_TRUE(records->TokenChanges().value().empty());
        Restart();
        c.expect();
        EXPECT_TRUE(records->TokenChanges().value().empty());
    }
}

TEST_F(RecordedChangesTest, AChangeOfObjectsWhoseRecordCannotBeCarriedOutIsRefused) {
    // A deletion the token stopped halfway: it stands, recorded.
    token.SeedContract(3);
    token.SeedVehicle(0);
    StartUpStore();
    ASSERT_EQ(token.Remove("5_53", ObjectClass::Certificate), 1u);
    token.AddUndeletableCertificate("5_53", token.Pki().Certificate(PkiRole::Contract));
    EXPECT_EQ(Revoke(Type::E_RDT_OneContract, 3)->GetErrorType(), 0);
    ASSERT_EQ(records->TokenChanges().value().count("contract slot 3 deletion"), 1u);

    EXPECT_EQ(OtherContract().Install(3)->GetErrorType(), CCHAct_InstallContract::ACT_ERROR_INTERNAL_IMPL_NULL);
    EXPECT_TRUE(capture.Contains(
        "Token change of contract slot 3 deletion stays recorded: no change of its objects may begin until it is "
        "complete"));
    EXPECT_FALSE(token.Contains("5_153", ObjectClass::Certificate)) << "nothing staged";
    EXPECT_EQ(OtherContract().Install(4)->GetErrorType(), 0) << "another slot is no object of the record";
}

TEST_F(RecordedChangesTest, AContractReplacementTheTokenRefusesHalfwayEndsOldOrNew) {
    token.SeedVehicle(0);
    const ContractResponse other = OtherContract();
    EveryRefusal(
        [&] {
            SeedOnlyContract(3);
            StartUpStore();
        },
        [&] { other.Install(3); }, [&] { return SlotHolds(3); }, {"test PKI", "other"});
}

TEST_F(RecordedChangesTest, AVehicleCertificateSwapTheTokenRefusesHalfwayEndsOldOrNew) {
    Bytes request;
    EveryRefusal(
        [&] {
            token.RemoveVehicle();
            token.SeedVehicle(0);
            StartUpStore();
            const auto action = RequestVehicleCertificate();
            ASSERT_EQ(action->GetErrorType(), 0);
            request = action->GetCsrData();
        },
        [&] { InstallVehicleCertificate(request); }, [&] { return VehicleHolds(); }, {"old", "new"});
}

TEST_F(RecordedChangesTest, ARootCaReplacementTheTokenRefusesHalfwayEndsOldOrNew) {
    const auto root = [&](const std::string& name) {
        return certificates
            .SelfSigned(provisioning::CertificateIssuer::Subject(name, "V2G"),
                        pnc_common::CertificateFactory::Utc("200101000000Z"),
                        pnc_common::CertificateFactory::Utc("491231235959Z"))
            .certificate;
    };
    // Label by label: V2G slots 5_21..5_25, then PE slots 5_11..5_15.
    const std::vector<Botan::X509_Certificate> old_roots = {root("V2G Root 1"), root("V2G Root 3"), root("PE Root 1")};
    const std::vector<Botan::X509_Certificate> new_roots = {root("V2G Root A"), root("PE Root A")};
    const std::map<std::string, Bytes> old_slots = {{"5_21", old_roots[0].BER_encode()},
                                                    {"5_23", old_roots[1].BER_encode()},
                                                    {"5_11", old_roots[2].BER_encode()}};
    const std::map<std::string, Bytes> new_slots = {{"5_21", new_roots[0].BER_encode()},
                                                    {"5_11", new_roots[1].BER_encode()}};
    const auto container = RootCaContainer::Signed(certificates, token.Pki(), openssl, {DerOctets(new_roots[0])},
                                                   {DerOctets(new_roots[1])}, PkiRole::OemSubCa1);
    const auto held = [&] { return RootsHeld(); };
    EveryRefusal(
        [&] {
            {
                const pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(
                    journaling_wrapper);
                for (const auto& [label, der] : held()) {
                    journaling_wrapper->RemoveCrtX509FromStore(label);
                }
            }
            token.SeedRootCertificate(true, 0, old_roots[0]);
            token.SeedRootCertificate(true, 2, old_roots[1]);
            token.SeedRootCertificate(false, 0, old_roots[2]);
            StartUpStore();
        },
        [&] { container.Install(); },
        [&] {
            const auto now = held();
            return now == old_slots ? "old" : now == new_slots ? "new" : "broken";
        },
        {"old", "new"});
}

TEST_F(RecordedChangesTest, AnUnfinishedReplacementIsCompletedBeforeTheNextChangeOfItsSlot) {
    token.SeedVehicle(0);
    SeedOnlyContract(3);
    StartUpStore();
    // Two old certificates gone, the token refusing everything after.
    journaling_wrapper->RefuseChange(4, true);
    EXPECT_EQ(OtherContract().Install(3)->GetErrorType(), 0) << "the replacement stands";
    journaling_wrapper->RefuseChange(0, false);
    EXPECT_EQ(records->TokenChanges().value().count("contract slot 3"), 1u);
    EXPECT_TRUE(token.Contains("5_153", ObjectClass::Certificate)) << "kept for the completion";

    EXPECT_EQ(TestPkiContract().Install(3)->GetErrorType(), 0);
    EXPECT_TRUE(capture.Contains("Token change of contract slot 3 was interrupted: it is complete"));
    EXPECT_EQ(SlotHolds(3), "test PKI");
    Restart();
    EXPECT_EQ(SlotHolds(3), "test PKI");
}

TEST_F(RecordedChangesTest, AVehicleSwapLeftUnfinishedIsCompletedBeforeTheNextRequest) {
    token.SeedVehicle(0);
    StartUpStore();
    const auto request = RequestVehicleCertificate();
    ASSERT_EQ(request->GetErrorType(), 0);
    // The old certificate gone, the token refusing everything after.
    journaling_wrapper->RefuseChange(3, true);
    EXPECT_EQ(InstallVehicleCertificate(request->GetCsrData())->GetErrorType(), 0) << "the swap stands";
    journaling_wrapper->RefuseChange(0, false);
    ASSERT_EQ(records->TokenChanges().value().count("vehicle certificate"), 1u);

    const auto next = RequestVehicleCertificate();
    ASSERT_EQ(next->GetErrorType(), 0);
    EXPECT_TRUE(records->TokenChanges().value().empty());
    EXPECT_EQ(CertificateUnder("5_71"), backend.IssuedDer()) << "the swap completed, then the next request made";
    EXPECT_TRUE(KeySignsFor("5_81", backend.IssuedDer()));
}

// A renewal into label set 0 left unfinished by the token leaves the new
// certificate staged as 5_170 while, with the old set's objects gone, the
// labels in use are set 0's again: a removal of the vehicle data must take
// the staged certificate of either set, or the next start would promote it
// into 5_70 without its key.
TEST_F(RecordedChangesTest, ARemovalOfTheVehicleDataTakesTheStagedCertificateOfEitherLabelSet) {
    const struct Case {
        const char* name;
        std::function<void()> removal;
    } cases[] = {
        {"a vehicle deletion", [&] { EXPECT_EQ(Revoke(Type::E_RDT_AllVehicleData)->GetErrorType(), 0); }},
        {"a factory reset",
         [&] {
             bool factoryState = false;
             std::make_shared<Handler>(journaling_wrapper, credential_store, timer, records)
                 ->FactoryResetData({}, factoryState);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        token.RemoveVehicle();
        token.SeedVehicle(1);
        StartUpStore();
        const auto request = RequestVehicleCertificate();
        ASSERT_EQ(request->GetErrorType(), 0);
        // The old set's objects gone, the token refusing the promotion and all after it.
        journaling_wrapper->RefuseChange(5, true);
        EXPECT_EQ(InstallVehicleCertificate(request->GetCsrData())->GetErrorType(), 0) << "the renewal stands";
        journaling_wrapper->RefuseChange(0, false);
        ASSERT_TRUE(token.Contains("5_170", ObjectClass::Certificate));
        ASSERT_FALSE(token.Contains("5_71", ObjectClass::Certificate));

        c.removal();
        Restart();
        for (const char* label : {"5_70", "5_71", "5_170", "5_171"}) {
            EXPECT_FALSE(token.Contains(label, ObjectClass::Certificate)) << label;
        }
        for (const char* label : {"5_80", "5_81"}) {
            EXPECT_FALSE(token.Contains(label, ObjectClass::PrivateKey)) << label;
        }
        EXPECT_TRUE(records->TokenChanges().value().empty());
    }
}

// A factory reset's record that a start could not carry out names the
// contracts and the vehicle data: whichever change carries it out, the
// store's views of both must follow the token.
TEST_F(RecordedChangesTest, ALeftoverRecordCarriedOutByAChangeRefreshesTheViewsOfEverythingItRemoved) {
    const struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"a contract installation", [&] { OtherContract().Install(3); }},
        {"a vehicle certificate request", [&] { RequestVehicleCertificate(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeedOnlyContract(0);
        token.RemoveVehicle();
        token.SeedVehicle(0);
        StartUpStore();
        auto objects = pnc_service::pnc_contr_certif::CredentialObjects::AllContracts(*credential_store);
        const auto vehicle = pnc_service::pnc_contr_certif::CredentialObjects::VehicleData(*credential_store);
        objects.insert(objects.end(), vehicle.begin(), vehicle.end());
        ASSERT_TRUE(pnc_service::pnc_contr_certif::CredentialObjects::RecordRemoval(*journaling_wrapper, records,
                                                                                    "factory reset", objects));

        c.change();
        EXPECT_TRUE(capture.Contains("Token change of factory reset was interrupted: it is complete"));
        EXPECT_FALSE(token.Contains("5_70", ObjectClass::Certificate));
        EXPECT_FALSE(credential_store->VCrt_ExistInstalledVehicleData_impl()) << "the vehicle view is stale";
        std::string emaid;
        EXPECT_FALSE(credential_store->GetContract_Emaid_impl(0, emaid)) << "the contracts view is stale";
        capture.Clear();
    }
}

// Only a change that a multi-action change holds in progress (a factory
// reset) has a record while other work may look: that record is its own.
TEST_F(RecordedChangesTest, TheRecordOfAChangeInProgressInThisProcessIsNoLeftover) {
    token.SeedVehicle(0);
    StartUpStore();
    ASSERT_TRUE(pnc_service::pnc_contr_certif::CredentialObjects::RecordRemoval(
        *journaling_wrapper, records, "factory reset",
        pnc_service::pnc_contr_certif::CredentialObjects::VehicleData(*credential_store)));
    {
        const pnc_common::TokenChangeInProgress in_progress("factory reset");
        EXPECT_EQ(RequestVehicleCertificate()->GetErrorType(), 0);
        EXPECT_EQ(records->TokenChanges().value().count("factory reset"), 1u);
        EXPECT_TRUE(token.Contains("5_70", ObjectClass::Certificate));
    }
    EXPECT_EQ(RequestVehicleCertificate()->GetErrorType(), 0);
    EXPECT_TRUE(capture.Contains("Token change of factory reset was interrupted: it is complete"));
    EXPECT_TRUE(records->TokenChanges().value().empty());
    EXPECT_FALSE(token.Contains("5_70", ObjectClass::Certificate));
}

TEST_F(RecordedChangesTest, AChangeThatNeverBeganIsDroppedWithoutActingWhenItsRecordStays) {
    using Kind = pnc_common::TokenChange::Kind;
    const auto new_root = RootCaContainer::NewRoot(certificates, "V2G Root N");
    const auto container =
        RootCaContainer::Signed(certificates, token.Pki(), openssl, {new_root}, {}, PkiRole::OemSubCa1);
    std::map<std::string, Bytes> old_roots;
    const struct Case {
        const char* name;
        const char* record;
        std::function<void()> prepare;
        std::function<void()> change;  // refused by the token; the store then keeps its record
        Kind kind;                     // an object the record names
        const char* label;
        std::function<void()> expect;  // the old state, whole
    } cases[] = {
        {"a root CA container refused at its first removal", "root CA container",
         [&] {
             for (const auto& [label, der] : RootsHeld()) {
                 token.Remove(label, ObjectClass::Certificate);
             }
             token.SeedRootCertificate(true, 0, token.Pki().Certificate(PkiRole::V2gRootCa));
             token.SeedRootCertificate(false, 0, token.Pki().Certificate(PkiRole::MoRootCa));
             old_roots = RootsHeld();
             ASSERT_TRUE(persistence->StoreTokenChangeValue("rootcaCID", ara::per::KvsType("C-OLD")));
         },
         [&] {
             journaling_wrapper->RefuseChange(1, false);
             auto action = CCHAct_InstallRootCACrtContainer::make()
                               ->crt_leaf_data(container.leaves)
                               .crt_v2g_data(container.v2g_roots)
                               .crt_pe_data(container.pe_roots)
                               .signature(container.signature)
                               .signature_msg(container.message)
                               .container_id("C-NEW")
                               .TakeAction();
             action->Execute();
             EXPECT_NE(action->GetErrorType(), 0);
         },
         Kind::Certificate, "5_21",
         [&] {
             EXPECT_EQ(RootsHeld(), old_roots);
             EXPECT_EQ(Stored()["rootcaCID"].value("value", ""), "C-OLD");
         }},
        {"a contract into an empty slot whose relabellings are refused", "contract slot 3",
         [&] { EmptySlot(3); },
         [&] {
             journaling_wrapper->refuse_relabellings = true;
             EXPECT_NE(OtherContract().Install(3)->GetErrorType(), 0);
         },
         Kind::Certificate, "5_53",
         [&] { EXPECT_EQ(SlotHolds(3), "nothing"); }},
    };
    const struct Then {
        const char* name;
        std::function<void(const Case&)> act;
    } thens[] = {
        {"the next start", [&](const Case&) { Restart(); }},
        {"the next change of its objects",
         [&](const Case& c) {
             const pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(
                 journaling_wrapper);
             EXPECT_TRUE(pnc_common::TokenChangeBacklog::Clear(*journaling_wrapper, records, {{c.kind, c.label}}, {}));
         }},
    };
    token.SeedVehicle(0);
    for (const auto& c : cases) {
        for (const auto& then : thens) {
            SCOPED_TRACE(std::string(c.name) + ", then " + then.name);
            c.prepare();
            StartUpStore();
            records->refused_removal = c.record;
            c.change();
            journaling_wrapper->RefuseChange(0, false);
            journaling_wrapper->refuse_relabellings = false;
            ASSERT_EQ(records->TokenChanges().value().count(c.record), 1u) << "the store refused its removal";
            then.act(c);
            c.expect();
            EXPECT_TRUE(records->TokenChanges().value().empty());
        }
    }
}

TEST_F(RecordedChangesTest, AnEmptySlotWhoseRelabellingTheTokenRefusesStaysEmpty) {
    token.SeedVehicle(0);
    EmptySlot(3);
    StartUpStore();
    journaling_wrapper->refuse_relabellings = true;
    EXPECT_NE(OtherContract().Install(3)->GetErrorType(), 0);
    journaling_wrapper->refuse_relabellings = false;
    EXPECT_TRUE(records->TokenChanges().value().empty()) << "undone, nothing is left to complete";
    EXPECT_EQ(SlotHolds(3), "nothing");
    EXPECT_TRUE(capture.Contains(
        "Token change of contract slot 3: the token refuses a step; nothing old was removed, so the change is "
        "undone"));
    Restart();
    EXPECT_EQ(SlotHolds(3), "nothing");
}

// An installation into an empty slot whose relabelling the token refuses is
// undone; wherever the token also stops the undoing (the k-th removal or
// relabelling refused, alone or with every later one until a restart), the
// client was told it failed: the slot is empty after a restart and takes the
// next installation.
TEST_F(RecordedChangesTest, AnUndoneInstallationIntoAnEmptySlotLeavesItEmptyAndUsableWhereverTheUndoingStops) {
    token.SeedVehicle(0);
    const ContractResponse other = OtherContract();
    for (const bool later_ones : {false, true}) {
        for (unsigned k = 1;; ++k) {
            SCOPED_TRACE("refused from change " + std::to_string(k) + (later_ones ? " on" : " only"));
            EmptySlot(3);
            StartUpStore();
            journaling_wrapper->refuse_relabellings = true;
            journaling_wrapper->RefuseChange(k, later_ones);
            EXPECT_NE(other.Install(3)->GetErrorType(), 0);
            const unsigned made = journaling_wrapper->Changes();
            journaling_wrapper->RefuseChange(0, false);
            journaling_wrapper->refuse_relabellings = false;
            Restart();
            EXPECT_EQ(SlotHolds(3), "nothing") << "the installation was reported failed";
            EXPECT_TRUE(records->TokenChanges().value().empty());
            EXPECT_EQ(other.Install(3)->GetErrorType(), 0) << "the slot takes the next installation";
            EXPECT_EQ(SlotHolds(3), "other");
            if (made < k) {
                break;
            }
        }
    }
}

// What a change removed must be on the disk before its record goes: when
// the token cannot be synced at its end, the record stays for the next
// start, which carries it out again.
TEST_F(RecordedChangesTest, AChangeWhoseEndTheTokenCannotSyncKeepsItsRecord) {
    const struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> change;
        const char* record;
        unsigned from_change;  // the removal or relabelling from which the sync fails
        const char* left;      // what the slot holds after the restart
    } cases[] = {
        {"a contract deletion", [&] { SeedOnlyContract(3); },
         [&] { EXPECT_EQ(Revoke(Type::E_RDT_OneContract, 3)->GetErrorType(), 0); }, "contract slot 3 deletion", 1,
         "nothing"},
        {"an installation into an empty slot that is undone",
         [&] {
             EmptySlot(3);
             journaling_wrapper->refuse_relabellings = true;
         },
         [&] { EXPECT_NE(OtherContract().Install(3)->GetErrorType(), 0); }, "contract slot 3", 2, "nothing"},
    };
    token.SeedVehicle(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        StartUpStore();
        journaling_wrapper->on_change = [&](unsigned number) {
            if (number == c.from_change) {
                FailEverySync(token.Directory());
            }
        };
        journaling_wrapper->RefuseChange(0, false);
        c.change();
        test::SystemCallFaults::Stop();
        journaling_wrapper->on_change = nullptr;
        journaling_wrapper->refuse_relabellings = false;
        EXPECT_EQ(records->TokenChanges().value().count(c.record), 1u) << "the record stays";
        Restart();
        EXPECT_EQ(SlotHolds(3), c.left);
        EXPECT_TRUE(records->TokenChanges().value().empty());
    }
}

TEST_F(RecordedChangesTest, ASearchTheTokenFailsIsNoAbsentObject) {
    token.SeedVehicle(0);
    SeedOnlyContract(3);
    StartUpStore();
    // The first relabelling refused once (after the staging key's removal
    // and the four old objects'), every search failing from then on.
    journaling_wrapper->RefuseChange(6, false);
    journaling_wrapper->on_change = [&](unsigned number) {
        if (number == 6) {
            journaling_wrapper->fail_searches = true;
        }
    };
    EXPECT_EQ(OtherContract().Install(3)->GetErrorType(), 0) << "the replacement stands";
    journaling_wrapper->on_change = nullptr;
    journaling_wrapper->fail_searches = false;
    journaling_wrapper->RefuseChange(0, false);
    EXPECT_EQ(records->TokenChanges().value().count("contract slot 3"), 1u) << "its staged objects are kept";

    Restart();
    EXPECT_EQ(SlotHolds(3), "other");
    EXPECT_TRUE(records->TokenChanges().value().empty());
}

TEST_F(RecordedChangesTest, AChangeWhoseWritesMayNotSurviveAPowerLossIsRefusedOrStaysRecorded) {
    const struct Case {
        const char* name;
        bool in_data_folder;  // the store's syncs fail, else the token's
        // The removal or relabelling from which they fail (the first is the
        // staging key's, the second the first old object's); 0: from the start.
        unsigned from_change;
        int error;  // what the installation reports: none once the replacement stands
        const char* left;  // what the slot holds after the installation
    } cases[] = {
        {"the token's sync fails", false, 0, CCHAct_InstallContract::ACT_ERROR_INTERNAL_IMPL_NULL, "test PKI"},
        {"the store's sync fails", true, 0, CCHAct_InstallContract::ACT_ERROR_INTERNAL_IMPL_NULL, "test PKI"},
        {"the token's sync fails once the old objects go", false, 2, 0, "broken"},
    };
    token.SeedVehicle(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeedOnlyContract(3);
        StartUpStore();
        const std::string folder = c.in_data_folder ? platform::Settings::DataDir() : token.Directory();
        if (c.from_change == 0) {
            FailEverySync(folder);
        }
        journaling_wrapper->on_change = [&](unsigned number) {
            if (number == c.from_change) {
                FailEverySync(folder);
            }
        };
        journaling_wrapper->RefuseChange(0, false);
        EXPECT_EQ(OtherContract().Install(3)->GetErrorType(), c.error);
        test::SystemCallFaults::Stop();
        journaling_wrapper->on_change = nullptr;
        EXPECT_EQ(SlotHolds(3), c.left);
        EXPECT_EQ(records->TokenChanges().value().size(), c.from_change == 0 ? 0u : 1u);
        Restart();
        EXPECT_EQ(SlotHolds(3), c.from_change == 0 ? "test PKI" : "other") << "after a restart";
        EXPECT_TRUE(records->TokenChanges().value().empty());
    }
}

}  // namespace
}  // namespace pnc::action_test
