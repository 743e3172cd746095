// The manager's side of a root CA container installation without a token: the
// mapping of every action error code, and the ways out before the action runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "certificate_handler/CCHAct_InstallRootCACrtContainer.h"
#include "platform/log/CaptureSink.h"
#include "tests/zorn_manager/RealContainerHandler.h"
#include "tests/zorn_manager/RecordingParts.h"

namespace {

using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::test::Journal;
using pnc::test::Manager;
using Action = pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer;
using ContainerElement = ZornServer::PncRootCaCertificateContainerObject;
using Strings = std::vector<std::string>;

// Expected in three cases: the element is null, no diagnostics component has been handed over, or
// the element already carries the status to be set.
const char* const kNotSet = "[Zorn_Mngr] RootCa_ErrorInstallationCheck error: some data not set!";
// Tells apart codes that otherwise look alike: 1 and 34 end in failedInstallation with this line,
// 21 and 22 end in the same status and cause without it.
const char* const kGeneric = "[Zorn_Mngr] Error case doesn't match. Setting generic error status...";

// Builds a manager from recording parts with neither diagnostics nor a container handler, since
// several tests check what happens while these are missing. A test that needs them passes them to
// Hand, and they stay in place until the test ends.
class RootCaInstallationCheckTest : public ::testing::Test {
protected:
    void Hand(PNC_COMPONENT_TYPE kind, std::shared_ptr<pnc::CPnCFacadeComponent> component) {
        m_manager->SetComponentRef(kind, std::move(component));
    }
    // Gives an element with a random UUID, an empty URI and no container status yet. Tests take a
    // new one for each call because a status set earlier would change the outcome.
    static std::shared_ptr<ContainerElement> NewElement() {
        return ContainerElement::Make("PncRootCaCertificateContainerObject", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    }
    // The journal from here on.
    Strings Since(std::size_t mark) const { return m_journal->EntriesSince(mark); }

    // The order of these three members matters: m_cdn is built from m_journal, and the initializer
    // of m_manager reads both, so each must be declared before the one that uses it.
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    std::shared_ptr<pnc::test::RecordingCdn> m_cdn = std::make_shared<pnc::test::RecordingCdn>(m_journal);
    std::shared_ptr<Manager> m_manager = [this] {
        auto parts = pnc::test::RecordingManagerParts(m_journal);
        // Puts the fixture's own store into the parts, so that what a test saves through m_cdn is
        // what the manager finds when it looks up a reference.
        parts.cdn = m_cdn;
        return std::make_shared<Manager>(parts);
    }();
};

// Runs the check once for each code and folds what can be seen of it, the element's status, the
// one diagnostics entry and the generic log line, into a single string that is compared with the
// table.
TEST_F(RootCaInstallationCheckTest, EveryErrorCodeHasItsStatusAndCause) {
    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface, std::make_shared<pnc::test::RecordingDiagnostics>(m_journal));
    const std::string dataMissing = "failedDataMissing/diag RootCaDataMissing 1";
    const std::string invalidCertificate = "failedInvalidCertificate/diag RootCaInvalidCertificate 1";
    const std::string installation = "failedInstallation/diag RootCaInstallationGeneric 1";
    // The index is the error code, so a row put in or taken out shifts the meaning of all rows
    // after it. A row reads "<status>/<journal entry>", with "/generic" added when the fallback
    // line is logged. Code 8, for example, sets failedInvalidSignerCert and notes "diag
    // RootCaInvalidSignerCert 1", which gives "failedInvalidSignerCert/diag
    // RootCaInvalidSignerCert 1".
    const std::vector<std::string> expected = {
        "successful/diag ResetPncCauseFailureInstallationRootCertificateContainerErrors",  // 0
        installation + "/generic",                                                         // 1
        installation + "/generic",                                                         // 2
        installation + "/generic",                                                         // 3
        dataMissing,                                                                       // 4
        dataMissing,                                                                       // 5
        dataMissing,                                                                       // 6
        installation + "/generic",                                                         // 7
        "failedInvalidSignerCert/diag RootCaInvalidSignerCert 1",                          // 8
        dataMissing,                                                                       // 9
        dataMissing,                                                                       // 10
        dataMissing,                                                                       // 11
        dataMissing,                                                                       // 12
        dataMissing,                                                                       // 13
        dataMissing,                                                                       // 14
        invalidCertificate,                                                                // 15
        invalidCertificate,                                                                // 16
        invalidCertificate,                                                                // 17
        dataMissing,                                                                       // 18
        dataMissing,                                                                       // 19
        "failedInvalidSignature/diag RootCaInvalidSignature 1",                            // 20
        installation,                                                                      // 21
        installation,                                                                      // 22
        installation + "/generic",                                                         // 23
        installation + "/generic",                                                         // 24
        invalidCertificate,                                                                // 25
        invalidCertificate,                                                                // 26
        invalidCertificate,                                                                // 27
        installation + "/generic",                                                         // 28
        installation + "/generic",                                                         // 29
        installation + "/generic",                                                         // 30
        installation + "/generic",                                                         // 31
        installation + "/generic",                                                         // 32
        installation + "/generic",                                                         // 33
        installation + "/generic",                                                         // 34: no such code
    };
    // The log capture and the element are made anew in each pass. Codes 1 and 2 both give
    // failedInstallation, so a shared element would have that status already at code 2 and the
    // "not set" line would appear. A shared capture would still hold the generic line of code 3
    // when code 4 is judged.
    for (std::size_t code = 0; code < expected.size(); ++code) {
        SCOPED_TRACE(code);
        ara::log::CaptureSink capture;
        const auto element = NewElement();
        const std::size_t mark = m_journal->Entries().size();
        m_manager->RootCa_ErrorInstallationCheck(static_cast<std::uint8_t>(code), element);
        const Strings noted = Since(mark);
        // Exactly one cause or reset is to be noted for a code. This has to be an ASSERT, because
        // front() below must not be called on an empty vector.
        ASSERT_EQ(noted.size(), 1u);
        std::string outcome = element->GetRootCertificateContainerStatus() + "/" + noted.front();
        if (capture.Contains(kGeneric)) {
            outcome += "/generic";
        }
        EXPECT_EQ(outcome, expected[code]);
        // With a new element and diagnostics in place, no code may end in the "not set" line, not
        // even the unknown code 34.
        EXPECT_FALSE(capture.Contains(kNotSet));
    }

    // A status the element has already is "not set" too; the cause is still told.
    ara::log::CaptureSink capture;
    const auto element = NewElement();
    // Sets beforehand the very status that the signature error leads to, so the call below has
    // nothing to change on the element.
    element->SetRootCertificateContainerStatus("failedInvalidSignature");
    const std::size_t mark = m_journal->Entries().size();
    m_manager->RootCa_ErrorInstallationCheck(Action::ACT_ERROR_SIGNATURE_VALIDATION_FAILED, element);
    EXPECT_TRUE(capture.Contains(kNotSet));
    EXPECT_EQ(Since(mark), Strings{"diag RootCaInvalidSignature 1"});
}

// Leaves out one of the two partners at a time. Without diagnostics a valid element stays
// untouched, and without an element the diagnostics are told no cause, so the check needs both
// before it does anything.
TEST_F(RootCaInstallationCheckTest, WithoutElementOrDiagnosticsNothingIsSet) {
    ara::log::CaptureSink capture;
    const auto element = NewElement();
    m_manager->RootCa_ErrorInstallationCheck(Action::ACT_ERROR_SIGNATURE_VALIDATION_FAILED, element);
    EXPECT_TRUE(capture.Contains(kNotSet));
    // Asks for the field itself, because reading the status could not tell a field that was never
    // set from one holding an empty text.
    EXPECT_FALSE(element->HasField("rootCertificateContainerStatus"));

    Hand(PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface, std::make_shared<pnc::test::RecordingDiagnostics>(m_journal));
    // The first half has already logged the "not set" line. Without clearing, the expectation
    // below would hold even if the null element logged nothing.
    capture.Clear();
    const std::size_t mark = m_journal->Entries().size();
    m_manager->RootCa_ErrorInstallationCheck(Action::ACT_ERROR_SIGNATURE_VALIDATION_FAILED, nullptr);
    EXPECT_TRUE(capture.Contains(kNotSet));
    EXPECT_TRUE(Since(mark).empty());
}

// Walks through the early exits of ProcessRootCACertificate, each of which must return false. The
// rows share one manager, one store and one stored entry, so they build on each other and run in
// table order.
TEST_F(RootCaInstallationCheckTest, NothingIsInstalledBeforeTheActionCanRun) {
    const auto handler = pnc::test::MakeContainerHandler();
    const std::string stored = m_cdn->StoreCertificate("not a container");
    // Dereferences the lookup result unchecked, so it may only be called with a reference the
    // store holds.
    const auto uuidOf = [this](const std::string& uri) { return m_cdn->GetCertificate(uri)->GetUuid().ToString(); };
    // The manager is given the URI, but the journal names a deleted certificate by its UUID, so
    // the rows need both forms of the same entry.
    const std::string storedUuid = uuidOf(stored);
    // The two lists are compared differently: each text in "lines" only has to appear somewhere in
    // the log, while "noted" must equal all new journal entries in their order. In the last row
    // the cause must therefore be noted before the deletion.
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::shared_ptr<zorn::BaseXObject> element;
        std::string reference;
        Strings lines;
        std::string status;  // "" when none is set
        Strings noted;
    };
    // The first three rows end before a container is read, so they set no status and delete
    // nothing. The last two get as far as the container and must both set failedDataMissing and
    // delete the upload. The fourth shows that this status is set even without diagnostics, unlike
    // in RootCa_ErrorInstallationCheck. The fifth uses the same reference again, so the store must
    // still answer for it after the deletion noted in the fourth.
    const Row rows[] = {
        {"no element", [] {}, nullptr, stored, {"[Zorn_Mngr] RootCA object is null"}, "", {}},
        {"an element of another resource",
         [] {},
         ZornServer::PncContractObject::Make("0", ara::rest::Uuid::MakeV4(), ara::rest::Uri()),
         stored,
         {"[Zorn_Mngr] RootCA object is null"},
         "",
         {}},
        {"a reference the store does not hold",
         [] {},
         NewElement(),
         "/cdn/certificates/unknown",
         {"[Zorn_Mngr] Nullptr certificate received on cdn lookup, exiting"},
         "",
         {}},
        {"no container handler and no diagnostics",
         [] {},
         NewElement(),
         stored,
         {"[Zorn_Mngr] ProcessRootCACertificate: ContainerHandler pointer is NULL", "[Zorn_Mngr] Container invalid.",
          "[Zorn_Mngr] ProcessRootCACertificate: DiagInterfaceImpl pointer is NULL",
          "[Zorn_Mngr] Deleted rootca certificate from CDN - " + stored},
         "failedDataMissing",
         {"cdn DeleteCertificate " + storedUuid}},
        {"bytes that are no container",
         [&] {
             // Both components stay with the manager from here on. This row must come after the
             // one that expects them to be missing.
             Hand(PNC_COMPONENT_TYPE::E_PNC_CT_ContainerHandler, handler);
             Hand(PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface,
                  std::make_shared<pnc::test::RecordingDiagnostics>(m_journal));
         },
         NewElement(),
         stored,
         {"[Zorn_Mngr] Container invalid."},
         "failedDataMissing",
         {"diag RootCaDataMissing 1", "cdn DeleteCertificate " + storedUuid}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Runs before the capture and the mark are taken, so that nothing logged or noted while
        // components are handed over counts as an outcome of the call.
        row.arrange();
        ara::log::CaptureSink capture;
        const std::size_t mark = m_journal->Entries().size();
        EXPECT_FALSE(m_manager->ProcessRootCACertificate(row.element, row.reference));
        for (const auto& line : row.lines) {
            EXPECT_TRUE(capture.Contains(line)) << line;
        }
        EXPECT_EQ(Since(mark), row.noted);
        // The cast gives null for the row without an element and for the one with a contract
        // object. Neither has a container status to look at, so only their log lines, journal and
        // return value are checked.
        if (const auto element = std::dynamic_pointer_cast<ContainerElement>(row.element)) {
            EXPECT_EQ(element->GetRootCertificateContainerStatus(), row.status);
            // A container that could not be read must not leave an id on the element, even where a
            // failure status has been set.
            EXPECT_FALSE(element->HasField("rootCertificateContainerId"));
        }
    }
}

}  // namespace
