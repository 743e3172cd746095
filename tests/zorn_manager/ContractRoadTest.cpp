// The contract road end to end: an installation response uploaded to "cdn",
// a contract element posted with its location, the real actions on a fresh
// SoftHSM2 token, the element's outcome; deletion; the contracts already
// installed at start-up.
#include <gtest/gtest.h>

#include <botan/hex.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/DataFile.h"
#include "tests/common/SystemCallFaults.h"
#include "tests/crypto/ContractKeyVectors.h"
#include "tests/zorn_manager/ContractRoad.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using Strings = std::vector<std::string>;
using EventType = pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf::EAuthentictimeEventType;

// The values the capture is expected to decode to; the failure rows take from it the signature and
// digest to look for in the stream.
nlohmann::json CaptureValues() {
    const auto text = ReadDataFile("exi/everest-capture/expected.json");
    return nlohmann::json::parse(text.begin(), text.end());
}

// Turns the hex text of the expected values into raw octets, the form FlipBitOfValue searches for.
std::string HexOctets(const std::string& hex) {
    const auto octets = Botan::hex_decode(hex);
    return std::string(octets.begin(), octets.end());
}

// A missing entry gives entries.size(), one past the last index. An order check such as
// Position(a) < Position(b) therefore fails when a is missing, but passes when b is, so the
// presence of b needs a check of its own.
std::size_t Position(const Strings& entries, const std::string& entry) {
    return static_cast<std::size_t>(std::find(entries.begin(), entries.end(), entry) - entries.begin());
}

class ContractRoadTest : public ContractRoad {
protected:
    // The factory-reset element's flag, as a client reads it.
    nlohmann::json IsFactoryDefault() const {
        // Asked over HTTP, so it shows what the server publishes and not just the field in memory.
        return Request("GET", "/FactoryReset/resets").body["elements"][0]["isFactoryDefault"];
    }
};

// Starts with no contract on the token, which makes this installation the first valid one and lets
// it activate PnC. The checks then follow the contract through the answer, the token, the
// persistence, the store and the journal.
TEST_F(ContractRoadTest, ThePostedCaptureIsInstalledAndTheFirstValidContractSwitchesPncOn) {
    SeedCaptureCredentials();
    Start();
    // Set to true first, so that the false read after the installation is a change the
    // installation made.
    merged->GetFactoryResetsResource()->GetElements().front()->SetFieldValue("isFactoryDefault", true);
    const std::string location = Upload(CaptureBytes());
    ASSERT_FALSE(location.empty());

    const Answer answer = PostContract("3", location);
    ASSERT_EQ(answer.status, 201) << answer.body.dump();
    EXPECT_EQ(answer.body["contractCertificateState"], "present") << answer.body.dump();
    EXPECT_EQ(answer.body["contractId"], "UKSWI123456789A");
    EXPECT_EQ(answer.body["contractName"], "UKSWI123456789A");
    EXPECT_EQ(answer.body["startDate"], "2023-09-26T07:38:34.000+00:00");
    EXPECT_EQ(answer.body["expirationDate"], "2223-08-09T07:38:34.000+00:00");
    EXPECT_EQ(answer.body["contractCertificateRef"]["uri"], location);

    EXPECT_EQ(SlotObjects(3), kSlot3Labels) << "pkcs11-tool lists the slot's four objects";
    // The labels alone would not show that the key was decrypted correctly; a signature that the
    // contract certificate verifies does.
    EXPECT_TRUE(KeySignsFor("5_63", Botan::X509_Certificate(pnc_common::EverestFile("CONTRACT.der")).BER_encode()));
    EXPECT_EQ(StoredValue("activationState"), "activated");
    EXPECT_EQ(IsFactoryDefault(), false);
    EXPECT_EQ(Request("GET", location).status, 404) << "the store's object is consumed";
    const Strings noted = journal->Entries();
    // Covers the order; the next check makes sure that "event 3" was noted at all, as Position
    // gives the list's size for a missing entry.
    EXPECT_LT(Position(noted, "SetPnCActive true"), Position(noted, "event 3")) << "event 12 comes before event 3";
    EXPECT_EQ(Noted("event"), Strings{"event 3"});
    EXPECT_EQ(Noted("diag"), Strings{"diag ResetPncCauseFailureInstallationContract"}) << "no failure cause";
    // The encrypted contract key, alone or in the decoded XML, is logged at debug level only.
    std::size_t keyLines = 0;
    // Searches by a piece of the encrypted key's text, so a line counts whether it holds the key
    // alone or inside a longer document. The count is exact: a further log line with the key fails
    // the test, even at debug level.
    for (const auto& line : capture.Lines()) {
        if (line.text.find("8j6ecURVRM0EqZDw95avBQWvhM5L") != std::string::npos) {
            ++keyLines;
            EXPECT_EQ(line.level, ara::log::LogLevel::kDebug) << line.text;
        }
    }
    EXPECT_EQ(keyLines, 2u);
    EXPECT_TRUE(capture.Contains("[Zorn_Mngr] emaid: UKSWI123456789A"));

    // The installed contract's state changes only as a deletion.
    const std::string element = answer.headers.at("location");
    for (const char* change : {R"({"contractCertificateState":"successful"})",
                               R"({"contractCertificateState":"present"})", R"({"contractName":"mine"})"}) {
        EXPECT_EQ(Request("POST", element, change).status, 409) << change;
    }
    // A 409 alone does not prove that nothing was written, so the element is read from the
    // container after the three refused changes.
    EXPECT_EQ(ContractElement(element)->GetContractCertificateState(), "present");
    EXPECT_EQ(ContractElement(element)->GetContractName(), "UKSWI123456789A");
}

// The token holds a contract in slot 3 before Start, so the new one is a replacement and not the
// first valid contract. Activation is tied to the first, hence no stored state and no
// SetPnCActive.
TEST_F(ContractRoadTest, ASecondValidContractLeavesTheActivationAndReplacesTheElementOfItsSlot) {
    SeedCaptureCredentials();
    token.SeedContract(3);
    Start();
    ASSERT_EQ(ContractNames(), Strings{"3"});
    // Holding the pointer keeps the old element alive, so its address cannot be reused by the new
    // one and the EXPECT_NE below compares two distinct objects.
    const auto startUpElement = ContractElements().front();

    const Answer answer = PostContract("3", Upload(CaptureBytes()));
    ASSERT_EQ(answer.status, 201);
    EXPECT_EQ(answer.body["contractCertificateState"], "present");
    EXPECT_EQ(ContractNames(), Strings{"3"}) << "the element of the replaced contract is gone";
    EXPECT_NE(ContractElements().front(), startUpElement);
    EXPECT_EQ(StoredValue("activationState"), "") << "a valid contract was there before";
    EXPECT_TRUE(Noted("SetPnCActive").empty());
    EXPECT_EQ(Noted("event"), Strings{"event 3"});
}

// A certificate in slot 3 that the token refuses to delete blocks the replacement. The request
// itself still answers 201: the element is created and carries the failure in its state.
TEST_F(ContractRoadTest, AnOldContractTheTokenWillNotRemoveFailsTheReplacementAndStaysWithItsElement) {
    SeedCaptureCredentials();
    token.AddUndeletableCertificate("5_33", token.Pki().Certificate(provisioning::PkiRole::MoSubCa1));
    token.SeedContract(3);
    Start();
    ASSERT_EQ(ContractNames(), Strings{"3"});

    const Answer answer = PostContract("3", Upload(CaptureBytes()));
    ASSERT_EQ(answer.status, 201);
    EXPECT_EQ(answer.body["contractCertificateState"], "failedInvalidInstallation");
    EXPECT_EQ(ContractNames(), (Strings{"3", "3"})) << "both elements stay";
    // The first element is the one added at start-up; the failed creation comes after it under the
    // same name.
    EXPECT_EQ(ContractElements().front()->GetContractCertificateState(), "present");
    EXPECT_EQ(SlotObjects(3), kSlot3Labels);
}

// An installation into slot 3 whose k-th system call of a kind on the token's
// files fails as a full disk refuses it: the installation failed, not the
// chain or the decryption of the key, and the earlier contract stays.
// Returns how many calls of the kind the installation made.
class UnstorableObjectRoad : public ContractRoad {
protected:
    // `kth` counts from 1. The caller compares the returned count with `kth` to see that the fault
    // was reached, since an installation with fewer such calls would not meet it.
    unsigned long InstallFailingAt(SystemCallFaults::Call call, unsigned long kth) {
        SeedCaptureCredentials();
        token.SeedContract(3);
        Start();
        const std::string location = Upload(CaptureBytes());

        // Armed after the seeding, the start and the upload, so that the count covers the posted
        // installation and not the token calls before it.
        SystemCallFaults::Fail(call, ENOSPC, token.Directory(), kth, false);
        const Answer answer = PostContract("3", location);
        // Read before Stop ends the fault injection, and both happen before the checks, which list
        // the token's objects and need its files to work.
        const unsigned long counted = SystemCallFaults::Counted();
        SystemCallFaults::Stop();

        EXPECT_EQ(answer.body["contractCertificateState"], "failedInvalidInstallation") << answer.body.dump();
        EXPECT_EQ(Noted("diag"), (Strings{"diag ResetPncCauseFailureInstallationContract",
                                          "diag InstallationGeneric 1"}));
        EXPECT_EQ(SlotObjects(3), kSlot3Labels);
        // The labels are the same for the old and the new contract, so the EMAID decides which one
        // is in the slot: the test PKI's, not the capture's "UKSWI123456789A".
        std::string emaid;
        EXPECT_TRUE(cch->GetContract_Emaid(3, emaid));
        EXPECT_EQ(emaid, provisioning::TestPki::kContractEmaid);
        return counted;
    }
};

// The token cannot create the file of the k-th object that the installation
// stages (the key, then the contract, MO Sub-CA 2 and MO Sub-CA 1
// certificates).
class UnstorableCertificateTest : public UnstorableObjectRoad, public ::testing::WithParamInterface<unsigned> {};

// With parameter 4, an installation that creates three objects returns 3 and fails the comparison,
// so a row cannot pass without its fault having been met.
TEST_P(UnstorableCertificateTest, ACertificateTheTokenCannotStoreFailsTheInstallationNotTheChain) {
    EXPECT_GE(InstallFailingAt(SystemCallFaults::Call::kObjectCreation, GetParam()), GetParam())
        << "the installation creates fewer objects";
}

// Begins at 2 because the first object is the key, whose failure UnstorableKeyTest covers.
INSTANTIATE_TEST_SUITE_P(StagedCertificates, UnstorableCertificateTest, ::testing::Values(2u, 3u, 4u));

// The token cannot store the unwrapped contract key, the first object that
// the installation stages: its file cannot be made, or the write of its file
// is lost.
struct UnstorableKey {
    // Becomes the last part of the test's name, so it has to be unique among the rows and made of
    // letters, digits or underscores.
    const char* name;
    // The kind of system call that fails on its first use.
    SystemCallFaults::Call call;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the name in its output;
// without it the struct would be printed as raw bytes.
void PrintTo(const UnstorableKey& fault, std::ostream* out) { *out << fault.name; }

class UnstorableKeyTest : public UnstorableObjectRoad, public ::testing::WithParamInterface<UnstorableKey> {};

// The failure must be reported as an installation failure, although it strikes while the key is
// being stored: the decryption state would point to a wrong vehicle key.
TEST_P(UnstorableKeyTest, AKeyTheTokenCannotStoreFailsTheInstallationNotTheDecryption) {
    EXPECT_GE(InstallFailingAt(GetParam().call, 1), 1u) << "the key's file was neither made nor written";
}

INSTANTIATE_TEST_SUITE_P(
    ContractKey, UnstorableKeyTest,
    ::testing::Values(UnstorableKey{"FileNotMade", SystemCallFaults::Call::kObjectCreation},
                      UnstorableKey{"WriteLost", SystemCallFaults::Call::kObjectWrite}),
    [](const ::testing::TestParamInfo<UnstorableKey>& info) { return std::string(info.param.name); });

// How a failure row seeds the token besides the earlier contract in slot 3.
enum class Seeding { kCapture, kCaptureWithoutV2gRoot, kTestPkiVehicleKey };

// One failure on a fresh token: what the row changes, the state and the cause.
struct Failure {
    // Names the test instance, under GoogleTest's rules for parameter names.
    const char* name;
    Seeding seeding;
    // A function and not the bytes themselves, so the capture is read and altered inside the
    // running test, where a missing value is reported against that test.
    std::function<std::string()> upload;
    // The contractCertificateState that the created element must show.
    const char* state;
    // The diagnostic cause without its decoration: "InvalidSignature" is expected in the journal
    // as "diag InvalidSignature 1".
    const char* cause;
};

class ContractFailureTest : public ContractRoad, public ::testing::WithParamInterface<Failure> {};

// Runs each row against an earlier contract in slot 3 and expects the same aftermath whatever the
// cause: the upload is consumed, the slot and its EMAID are untouched, and a second element shows
// the failure.
TEST_P(ContractFailureTest, TheElementShowsTheFailureTheStoreObjectGoesAndTheEarlierContractStays) {
    SeedCaptureCredentials(GetParam().seeding != Seeding::kCaptureWithoutV2gRoot);
    // Seeded after the capture's credentials, so the test PKI's key takes the place of the OEM key
    // that the capture's contract key was encrypted for.
    if (GetParam().seeding == Seeding::kTestPkiVehicleKey) {
        token.SeedVehicleKey(token.Pki().Key(provisioning::PkiRole::Vehicle));
    }
    token.SeedContract(3);
    Start();
    ASSERT_EQ(ContractNames(), Strings{"3"});
    const std::string location = Upload(GetParam().upload());
    // Also holds for the empty upload: the store accepts it and the installation is what fails.
    ASSERT_FALSE(location.empty());

    const Answer answer = PostContract("3", location);
    ASSERT_EQ(answer.status, 201);
    EXPECT_EQ(answer.body["contractCertificateState"], GetParam().state) << answer.body.dump();
    // The comparison is exact: the causes are reset first, then the row's cause is set, and no
    // other is noted.
    EXPECT_EQ(Noted("diag"), (Strings{"diag ResetPncCauseFailureInstallationContract",
                                      std::string("diag ") + GetParam().cause + " 1"}));
    EXPECT_EQ(Request("GET", location).status, 404);
    EXPECT_EQ(SlotObjects(3), kSlot3Labels);
    std::string emaid;
    EXPECT_TRUE(cch->GetContract_Emaid(3, emaid));
    EXPECT_EQ(emaid, provisioning::TestPki::kContractEmaid);
    EXPECT_EQ(ContractNames(), (Strings{"3", "3"})) << "both elements stay";
    EXPECT_EQ(ContractElements().front()->GetContractCertificateState(), "present");
    EXPECT_TRUE(Noted("event").empty());
}

// Reports a missing value with ADD_FAILURE because the fatal macros cannot be used in a function
// that returns a value. The capture then goes on unaltered, and the test has failed already.
std::string FlippedValue(const std::string& hex) {
    std::string bytes = CaptureBytes();
    if (!FlipBitOfValue(bytes, HexOctets(hex))) {
        ADD_FAILURE() << "the value is not in the capture";
    }
    return bytes;
}

// The rows differ in how far the installation gets. A changed signature value gives the signature
// failure, while a changed digest, here that of the second reference, gives the general one. The
// truncated row needs a capture longer than 2000 octets, because substr would otherwise return all
// of it and the contract would install.
INSTANTIATE_TEST_SUITE_P(
    Capture, ContractFailureTest,
    ::testing::Values(
        Failure{"NoV2gRoot", Seeding::kCaptureWithoutV2gRoot, CaptureBytes, "failedInvalidCpsChain",
                "InvalidCPSChain"},
        Failure{"SignatureValueFlipped", Seeding::kCapture,
                [] { return FlippedValue(CaptureValues()["signature"]["signatureValueHex"]); },
                "failedInvalidSignature", "InvalidSignature"},
        Failure{"DigestValueFlipped", Seeding::kCapture,
                [] { return FlippedValue(CaptureValues()["signature"]["references"][1]["digestValueHex"]); },
                "failedInvalidInstallation", "InstallationGeneric"},
        Failure{"TheTestPkisOwnVehicleKey", Seeding::kTestPkiVehicleKey, CaptureBytes,
                "failedDecryptPrivKey", "DecryptPrivateKey"},
        Failure{"TruncatedStream", Seeding::kCapture,
                [] { return CaptureBytes().substr(0, 2000); }, "failedInvalidInstallation",
                "InstallationGeneric"},
        Failure{"EmptyUpload", Seeding::kCapture, [] { return std::string(); },
                "failedInvalidInstallation", "InstallationGeneric"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// A new random UUID has the form of a store location without naming an object there. Unlike a
// failed installation, this is refused before an element exists, so there is no element and not
// even the reset of the failure causes.
TEST_F(ContractRoadTest, AReferenceTheStoreDoesNotHoldIsRefused) {
    SeedCaptureCredentials();
    Start();
    std::string store;
    manager->GetCDNAbsolutePath(store);
    const Answer answer = PostContract("3", store + "cdn/certificates/" + ara::rest::Uuid::MakeV4().ToString());
    EXPECT_EQ(answer.status, 409);
    EXPECT_TRUE(capture.Contains("[ContractHandler][PreAdd] Reference to cdn not found."));
    EXPECT_TRUE(ContractNames().empty());
    EXPECT_TRUE(Noted("diag").empty());
}

TEST_F(ContractRoadTest, ANameThatIsNoSingleDigitInstallsNothing) {
    SeedCaptureCredentials();
    Start();
    // Two names have two digits, one is a letter and one is empty. "07" shows that the text is
    // judged and not its numeric value, which would be slot 7.
    for (const char* name : {"07", "10", "a", ""}) {
        SCOPED_TRACE(name);
        // Each name gets an upload of its own, so a location used in an earlier round plays no
        // part in the outcome.
        const Answer answer = PostContract(name, Upload(CaptureBytes()));
        ASSERT_EQ(answer.status, 201) << answer.body.dump();
        EXPECT_EQ(answer.body["name"], "PncContractObject");
        EXPECT_EQ(answer.body["contractCertificateState"], "failedInvalidContractMemoryindex");
    }
    EXPECT_EQ(Noted("diag InvalidContractMemoryIndex 1").size(), 4u);
    EXPECT_TRUE(Noted("event").empty());
    // The ten slots a single digit can name are checked, so an installation under a misread index
    // would show as well.
    for (int slot = 0; slot <= 9; ++slot) {
        EXPECT_TRUE(SlotObjects(slot).empty()) << slot;
    }
}

// Walks the element through its life: DELETE is refused while the contract is present,
// deleteContract empties the slot and leads to "successful", and from there a second revocation is
// refused and DELETE removes the element. No capture credentials are seeded, as nothing is
// installed.
TEST_F(ContractRoadTest, DeleteContractRevokesAPresentContractAndOnlyARevokedOneMayGo) {
    token.SeedContract(3);
    Start();
    ASSERT_EQ(ContractNames(), Strings{"3"});
    const std::string element = ContractElements().front()->GetUri().ToString();

    EXPECT_EQ(Request("DELETE", element).status, 409) << "an installed contract is revoked first";
    EXPECT_EQ(Request("POST", element, R"({"contractCertificateState":"successful"})").status, 409)
        << "an element added at start-up has the same transition check";
    // Checked before the deletion, to show that the two refused requests left the token as it was.
    EXPECT_EQ(SlotObjects(3), kSlot3Labels);

    const Answer deleted = Request("POST", element, R"({"contractCertificateState":"deleteContract"})");
    ASSERT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.body["contractCertificateState"], "successful");
    EXPECT_TRUE(SlotObjects(3).empty());
    EXPECT_EQ(Noted("event"), Strings{"event 6"});
    EXPECT_TRUE(Noted("diag RevocationContract").empty());
    EXPECT_EQ(Request("POST", element, R"({"contractCertificateState":"deleteContract"})").status, 409);
    EXPECT_EQ(Request("DELETE", element).status, 204);
    EXPECT_TRUE(ContractNames().empty());
}

// The element has to leave "present" without reaching "successful": it may be revoked again, but
// not removed by DELETE while the slot still holds the contract.
TEST_F(ContractRoadTest, AFailingRevocationShowsFailedDeletionAndMayBeTriedAgain) {
    token.SeedContract(3);
    Start();
    const std::string element = ContractElements().front()->GetUri().ToString();
    // Done after Start, so that the contract is read and its element added with the right PIN, and
    // the revocation is the step that fails.
    UseWrongPin();

    const Answer failed = Request("POST", element, R"({"contractCertificateState":"deleteContract"})");
    ASSERT_EQ(failed.status, 200);
    EXPECT_EQ(failed.body["contractCertificateState"], "failedDeletionContr");
    EXPECT_EQ(Noted("diag RevocationContract"), Strings{"diag RevocationContract 1"});
    EXPECT_EQ(Noted("event"), Strings{"event 6"});
    EXPECT_EQ(SlotObjects(3), kSlot3Labels);
    EXPECT_EQ(Request("DELETE", element).status, 409);
    // The PIN is still wrong, so the 200 says that the request is accepted again, not that this
    // attempt succeeds.
    EXPECT_EQ(Request("POST", element, R"({"contractCertificateState":"deleteContract"})").status, 200)
        << "a failed deletion may be asked again";
}

// Two slots with a gap between them show that an element is named after its slot and not after its
// position in the list.
TEST_F(ContractRoadTest, TheInstalledContractsAreAddedOnceWhenAuthenticTimeIsAvailable) {
    token.SeedContract(0);
    token.SeedContract(4);
    Start();
    EXPECT_EQ(ContractNames(), (Strings{"0", "4"}));
    for (const auto& contract : ContractElements()) {
        EXPECT_EQ(contract->GetContractCertificateState(), "present");
        EXPECT_EQ(contract->GetContractId(), provisioning::TestPki::kContractEmaid);
        EXPECT_FALSE(contract->GetContractName().empty());
        EXPECT_FALSE(contract->GetStartDate().empty());
        EXPECT_FALSE(contract->GetExpirationDate().empty());
    }
    // Time is already available at start-up, so this second availability must find the contracts
    // in the container and add no duplicates.
    contractsHandler->AuthentictimeMonitorUpdate(EventType::EAuthentictimeEvent_NotAvailable);
    contractsHandler->AuthentictimeMonitorUpdate(EventType::EAuthentictimeEvent_Available);
    EXPECT_EQ(ContractNames(), (Strings{"0", "4"})) << "authentic time lost and back adds nothing";
}

// Covers the case where time is missing at start-up: no element appears until the first
// availability, and a later loss and return adds none.
TEST_F(ContractRoadTest, WithoutAuthenticTimeTheInstalledContractsComeWithItsFirstAvailability) {
    token.SeedContract(0);
    token.SeedContract(4);
    // Must come before Start, which is when the check for installed contracts would otherwise add
    // them.
    SetAuthenticTime(std::nullopt);
    Start();
    EXPECT_TRUE(ContractNames().empty());
    EXPECT_TRUE(capture.Contains(
        "[ContractHandler] Authentic time is not available, no check for pre existing contracts will be done"));

    // As the monitor does when the time comes: every credential is judged again, then the observers hear.
    SetAuthenticTime(kInsideValidity);
    // Has to precede the update: the handler judged the contracts while no time was known, and the
    // observer adds elements from what it finds after the refresh.
    cch->SM_PNC_CCH_TriggerRefresh_AllCrtTypes();
    contractsHandler->AuthentictimeMonitorUpdate(EventType::EAuthentictimeEvent_Available);
    EXPECT_EQ(ContractNames(), (Strings{"0", "4"}));
    contractsHandler->AuthentictimeMonitorUpdate(EventType::EAuthentictimeEvent_NotAvailable);
    contractsHandler->AuthentictimeMonitorUpdate(EventType::EAuthentictimeEvent_Available);
    EXPECT_EQ(ContractNames(), (Strings{"0", "4"}));
}

}  // namespace
}  // namespace pnc::test
