/*
 * Drives root CA containers through upload, post, check and installation, and compares what each
 * stage leaves behind: the HTTP answer, the uploaded object, the resource's elements, the stored
 * container id, the journal, the log and the token's objects. Tests seed the token before Start
 * where they need roots in place, because the start-up element depends on what the token holds
 * then. A success must change all of these together, and a refusal must change only the status,
 * the noted cause and the uploaded object. The journal is read by consumption, so the place of
 * each NewEntries call decides which entries it covers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/certificate_handler/TokenListing.h"
#include "tests/common/ShellCommand.h"
#include "tests/platform/zorn/support/EventStreamReader.h"
#include "tests/zorn_manager/RootCaRoadFixture.h"
#include "tools/pnc-brant/BrantText.h"
#include "tools/pnc-brant/RootCaContainer.h"
#include "tools/pnc-provision/CertificateIssuer.h"

namespace pnc::action_test {
namespace {

using provisioning::PkiRole;
using Strings = std::vector<std::string>;

// Journal entries are compared as whole strings, so these must match the recorded text exactly. A
// success gives the reset twice and then the event; a refusal gives the reset once and then its
// cause.
const char* const kCauseReset = "diag ResetPncCauseFailureInstallationRootCertificateContainerErrors";
const char* const kRootCaEvent = "event 2";

class RootCaRoadTest : public RootCaRoadFixture {
protected:
    // Gives labels only, which tell the slots in use but not which certificate is in them; tests
    // that need the latter search the full listing for subjects.
    Strings RootLabels() const { return ListedLabels(Pkcs11ToolObjects(token), "Certificate", "5_"); }
};

TEST_F(RootCaRoadTest, AValidContainerIsInstalledKeptAndPublished) {
    SeedRoots();
    Start();
    // The subscription has to stand, with its snapshot received, before the post; otherwise the
    // update could be sent before anyone listens and the later wait would fail.
    zorn::test::EventStreamReader subscriber("127.0.0.1", m_server.Zorn().GetAbsoluteUri().GetPort(), kResource);
    ASSERT_TRUE(subscriber.WaitFor("snapshot", ""));

    // The location is kept because it is needed three more times: as the reference in the answer,
    // to see that the object is gone, and in the log line of its deletion.
    const std::string location = Upload(Container("C1", {NewRoot("New V2G Root A")}, {NewRoot("New PE Root A")}));
    ASSERT_TRUE(Stored(location));
    const auto answer = Post(location);
    ASSERT_EQ(answer.status, 201) << answer.body.dump();
    EXPECT_EQ(answer.body["name"], "pncRootCaCertificateContainer");
    EXPECT_EQ(answer.body["rootCertificateContainerStatus"], "successful");
    EXPECT_EQ(answer.body["rootCertificateContainerId"], "C1");
    EXPECT_EQ(answer.body["rootCertificateContainerRef"]["uri"], location) << answer.body.dump();
    EXPECT_EQ(answer.body["rootCertificateContainerRef"]["name"], "rootCertificateContainerRef");

    EXPECT_EQ(StoredContainerId(), "C1");
    EXPECT_FALSE(Stored(location)) << "the uploaded object is gone";
    EXPECT_EQ(NewEntries(), (Strings{kCauseReset, kCauseReset, kRootCaEvent}))
        << "the causes are cleared before the attempt and again by its success";
    EXPECT_TRUE(subscriber.WaitFor("update", "\"rootCertificateContainerStatus\":\"successful\""));

    // pkcs11-tool sees the new roots, and only them, in the first V2G and PE slots.
    EXPECT_EQ(RootLabels(), (Strings{"5_11", "5_21"}));
    // The labels would look the same with an old root left in a slot, so the subjects are checked
    // too: both new ones present, the earlier V2G root absent.
    const std::string listing = TokenListing();
    EXPECT_NE(listing.find("CN=New V2G Root A"), std::string::npos) << listing;
    EXPECT_NE(listing.find("CN=New PE Root A"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("CN=V2G Root CA 1"), std::string::npos) << listing;

    // The size of 2 in the expected lines is the length of the id "C1", so another id here may
    // need another number.
    for (const std::string& line : Strings{"[RootCaHandler][PreAdd] Running initial callback...",
                                           "[RootCaHandler][PreAdd] Checking if reference exists in cdn...",
                                           "[RootCaHandler] PostAdd invoked. Sending root ca certificate to manager...",
                                           "[RootCaHandler] State machine updated with the rootca installed event.",
                                           "[Zorn_Mngr] Received container data.", "[Zorn_Mngr] CID size - 2",
                                           "[Zorn_Mngr] Save RootCertificateContainerId persistently",
                                           "InstallCARootCrtContainer action execution: SUCCESSFULLY",
                                           "[Zorn_Mngr] Deleted rootca certificate from CDN - " + location}) {
        EXPECT_TRUE(capture.Contains(line)) << line;
    }
}

// The token starts without seeded roots, so both elements come from posts. The first container
// brings no PE root and the second brings both kinds, so 5_21 can come only from the second.
TEST_F(RootCaRoadTest, ASecondContainerReplacesTheFirstsElement) {
    Start();
    const auto first = Post(Upload(Container("C1", {NewRoot("V2G Root A")}, {})));
    ASSERT_EQ(first.body["rootCertificateContainerStatus"], "successful") << first.body.dump();
    const auto second = Post(Upload(Container("C2", {NewRoot("V2G Root B")}, {NewRoot("PE Root B")})));
    ASSERT_EQ(second.body["rootCertificateContainerStatus"], "successful") << second.body.dump();

    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements.front()->GetFieldText("rootCertificateContainerId"), "C2");
    // One remaining element with the id C2 could also be the first one rewritten; the 404 on the
    // first's URI shows that it was removed.
    EXPECT_EQ(m_server.Request("GET", first.body["uri"].get<std::string>()).status, 404);
    EXPECT_EQ(StoredContainerId(), "C2");
    // Taken once into a variable, since a second call would return only what came later. Both
    // installations fall into this one reading, hence two events.
    const Strings entries = NewEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), kRootCaEvent), 2);
    EXPECT_EQ(RootLabels(), (Strings{"5_11", "5_21"}));
}

TEST_F(RootCaRoadTest, ARefusedContainerLeavesTheRootsAndTellsItsCause) {
    SeedRoots();
    Start();
    // One listing serves as the baseline for all rows, because no row may change the token.
    const auto rootsBefore = Pkcs11ToolObjects(token);
    const auto& pki = token.Pki();
    // Valid from 2020 to the end of 2049, which covers the test's time in 2030, so the signer is
    // refused for its chain and not for its dates.
    const auto foreignSigner = certificates.Issue(
        PkiRole::CpoSubCa1, provisioning::CertificateIssuer::Subject("Foreign Container Signer", "CPO"), false,
        pnc_common::CertificateFactory::Utc("200101000000Z"), pnc_common::CertificateFactory::Utc("491231235959Z"));

    // Header, payload, signer chain and key are all the proper ones; only the signed text has an
    // extra "x", so the signature check alone can refuse it.
    const auto otherBytes = [&] {
        brant::RootCaContainer container;
        container.cid = "C9";
        container.ts = "2030-06-01T12:00:00Z";
        container.signer_chain = {pki.Certificate(PkiRole::ContainerSigner).BER_encode(),
                                  pki.Certificate(PkiRole::OemSubCa1).BER_encode()};
        container.v2g_roots = {NewRoot("V2G Root X").BER_encode()};
        const std::string signingInput = brant::SigningInput(container.HeaderJson(), container.PayloadJson());
        return brant::Assemble(signingInput, brant::Sign(signingInput + "x", pki.Key(PkiRole::ContainerSigner)));
    };
    // Signed with the key that belongs to the first certificate of its own chain, so the signature
    // itself holds and the refusal has to come from judging the signer.
    const auto foreign = [&] {
        brant::RootCaContainer container;
        container.cid = "C9";
        container.ts = "2030-06-01T12:00:00Z";
        container.signer_chain = {foreignSigner.certificate.BER_encode(),
                                  pki.Certificate(PkiRole::CpoSubCa1).BER_encode()};
        container.v2g_roots = {NewRoot("V2G Root X").BER_encode()};
        return container.Write(*foreignSigner.key);
    };
    // A header that the JSON helper cannot read as texts.
    const auto numberAlg = [&] {
        // The signature is made over exactly this header and payload, so it is not what is wrong
        // here; the number in "alg" must end as missing data.
        const std::string header = R"({"alg":5,"x5c":[],"cid":"C9","ts":"T"})";
        const std::string signingInput = brant::SigningInput(header, R"({"V2gTrustAnchors":[]})");
        return brant::Assemble(signingInput, brant::Sign(signingInput, pki.Key(PkiRole::ContainerSigner)));
    };
    // Each row pairs a container with the status the client reads and the cause the diagnostics
    // note. The "es256" row differs from an accepted container in letter case only, so the
    // algorithm name is matched case-sensitively.
    const struct {
        const char* name;
        std::string container;
        const char* status;
        const char* cause;
    } rows[] = {
        {"alg es256", Container("C9", {NewRoot("V2G Root X")}, {}, "es256"), "failedDataMissing",
         "diag RootCaDataMissing 1"},
        {"alg a number", numberAlg(), "failedDataMissing", "diag RootCaDataMissing 1"},
        {"a signature over other bytes", otherBytes(), "failedInvalidSignature", "diag RootCaInvalidSignature 1"},
        {"a signer under a foreign root", foreign(), "failedInvalidSignerCert", "diag RootCaInvalidSignerCert 1"},
        {"an expired V2G root", Container("C9", {ExpiredCertificate("Expired V2G Root")}, {}),
         "failedInvalidCertificate", "diag RootCaInvalidCertificate 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string location = Upload(row.container);
        const auto answer = Post(location);
        EXPECT_EQ(answer.status, 201);
        EXPECT_EQ(answer.body["rootCertificateContainerStatus"], row.status) << answer.body.dump();
        // The exact list also proves what did not happen: no second reset and no installation
        // event. Reading it in every pass keeps one row's entries out of the next.
        EXPECT_EQ(NewEntries(), (Strings{kCauseReset, row.cause}));
        EXPECT_FALSE(Stored(location));
        EXPECT_EQ(Pkcs11ToolObjects(token), rootsBefore);
        EXPECT_EQ(StoredContainerId(), std::nullopt);
        EXPECT_TRUE(capture.Contains("InstallCARootCrtContainer action execution: FAILED") ||
                    capture.Contains("[Zorn_Mngr] Container invalid."));
    }
    EXPECT_EQ(Elements().size(), 5u) << "failed elements stay with their status";

    // The rows above have logged processing lines of their own; without clearing, the check below
    // that no processing began would find those.
    capture.Clear();
    // A fresh random UUID names nothing in the store, so the post is turned down before an element
    // exists: the count stays at the five from the rows, and not even the cause reset is noted.
    const auto unknown = Post(m_cdn.UriOf("/cdn/certificates/" + ara::rest::Uuid::MakeV4().ToString()));
    EXPECT_EQ(unknown.status, 409);
    EXPECT_EQ(Elements().size(), 5u);
    EXPECT_TRUE(capture.Contains("[RootCaHandler][PreAdd] Reference to cdn not found."));
    EXPECT_FALSE(capture.Contains("[Zorn_Mngr] Processing RootCA Certificate..."));
    EXPECT_TRUE(NewEntries().empty());
}

// One start of the manager: what the token and the persistence hold beforehand, and what must be
// shown afterwards. An empty shownId means that the id field is absent from the answer, and a null
// line means that no log line is looked for.
struct StartUpRow {
    const char* name;
    bool roots;
    std::optional<std::string> storedId;
    std::size_t elements;
    std::optional<std::string> shownId;
    const char* line;
};

class RootCaStartUpTest : public RootCaRoadFixture, public ::testing::WithParamInterface<StartUpRow> {};

TEST_P(RootCaStartUpTest, AnInstalledContainerIsShown) {
    const StartUpRow& row = GetParam();
    if (row.roots) {
        SeedRoots();
    }
    Start(row.storedId);
    const auto elements = Elements();
    // Has to stop the test on a mismatch, as front() below needs an element to be there.
    ASSERT_EQ(elements.size(), row.elements);
    if (row.elements == 1) {
        const auto answer = m_server.Request("GET", elements.front()->GetUri().ToString());
        EXPECT_EQ(answer.body["name"], "pncRootCaCertificateContainer");
        EXPECT_EQ(answer.body["rootCertificateContainerStatus"], "successful");
        // Compares presence, not content: an id stored as "" must leave the field out altogether,
        // not show it empty.
        EXPECT_EQ(answer.body.contains("rootCertificateContainerId"), row.shownId.has_value()) << answer.body.dump();
        if (row.shownId) {
            EXPECT_EQ(answer.body["rootCertificateContainerId"], *row.shownId);
        }
    }
    if (row.line != nullptr) {
        EXPECT_TRUE(capture.Contains(row.line));
    }
    // The element shown at start is added without an upload, so the callbacks that handle a
    // client's post must not run for it.
    EXPECT_FALSE(capture.ContainsFragment("No rootCertificateContainerRef")) << "not taken for a creation";
    EXPECT_FALSE(capture.ContainsFragment("PostAdd invoked"));
}

// The roots on the token decide whether an element appears, and the stored id only fills its
// field: roots with an empty id still give one element, while the id "C0" without roots gives
// none.
INSTANTIATE_TEST_SUITE_P(
    Rows, RootCaStartUpTest,
    ::testing::Values(StartUpRow{"RootsAndAnId", true, "C0", 1, "C0", nullptr},
                      StartUpRow{"RootsAndAnEmptyId", true, "", 1, std::nullopt,
                                 "[RootCaHandler] Value of rootCertificateContainerId was not saved to persistence"},
                      StartUpRow{"AnIdWithoutRoots", false, "C0", 0, std::nullopt,
                                 "[RootCaHandler] No pncRootCaCertificateContainer was found inside TEE"}),
    [](const ::testing::TestParamInfo<StartUpRow>& info) { return std::string(info.param.name); });

// Unlike the replacement of one posted container by another, the element replaced here was made at
// start from the stored id "C0", and it must not remain beside the new one.
TEST_F(RootCaRoadTest, TheFirstInstallationReplacesTheStartUpElement) {
    SeedRoots();
    Start("C0");
    ASSERT_EQ(Elements().size(), 1u);
    const auto answer = Post(Upload(Container("C1", {NewRoot("V2G Root A")}, {})));
    ASSERT_EQ(answer.body["rootCertificateContainerStatus"], "successful") << answer.body.dump();
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements.front()->GetFieldText("rootCertificateContainerId"), "C1");
}

}  // namespace
}  // namespace pnc::action_test
