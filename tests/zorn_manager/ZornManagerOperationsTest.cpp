/*
 * Checks single operations of the manager without initialising it: key values, the root
 * certificate check, time conversion, diagnosis and privacy, the request container and the
 * certificate store. The manager starts without references, and a test hands over the persistence,
 * the certificate handler or diagnostics only when it needs them. This shows both the log line of
 * a missing reference and the result once it is there. The fixture keeps its own pointers to the
 * store and the certificate handler, so a test can prepare or read directly what the manager works
 * on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "app/Persistence.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/zorn_manager/FakeCertificateHandler.h"
#include "tests/zorn_manager/RecordingParts.h"

namespace {

using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using pnc::test::Journal;
using pnc::test::Manager;
using Persistence = pnc::pnc_service::pnc_service_persistence::Persistence;

class ZornManagerOperationsTest : public ::testing::Test {
protected:
    // Initialises the store but does not hand it over, so until HandPersistence is called the
    // manager has no persistence.
    void SetUp() override { m_persistence->InitComponentsFactory(); }

    void HandPersistence() {
        PNC_COMPONENT_TYPE kind = PNC_COMPONENT_TYPE::E_PNC_CT_Persistence;
        m_manager->SetComponentRef(kind, m_persistence);
    }
    void HandCertificateHandler() {
        PNC_ELEMENT_TYPE kind = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
        m_manager->SetElementRef(kind, m_cch);
    }

    pnc::test::TemporaryDataDir m_data;
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    std::shared_ptr<Manager> m_manager = std::make_shared<Manager>(pnc::test::RecordingManagerParts(m_journal));
    std::shared_ptr<Persistence> m_persistence = std::make_shared<Persistence>();
    std::shared_ptr<pnc::test::FakeCertificateHandler> m_cch = std::make_shared<pnc::test::FakeCertificateHandler>();
};

// Without a store, reading fails and saving is dropped with a log line; neither throws.
TEST_F(ZornManagerOperationsTest, KeyValuesAreSavedReadAndRemoved) {
    std::string value = "untouched";
    ara::log::CaptureSink capture;
    EXPECT_FALSE(m_manager->GetData("rootcaCID", value));
    EXPECT_TRUE(capture.Contains("CZornManager::GetData: Persistance pointer is NULL"));
    m_manager->SaveData("rootcaCID", "lost");
    EXPECT_TRUE(capture.Contains("CZornManager::SaveData: Persistance pointer is NULL"));

    HandPersistence();
    // The value "lost" was not queued for later: once the store is there, the key is still
    // unknown.
    EXPECT_FALSE(m_manager->GetData("rootcaCID", value));
    // Neither failed read, the one without a store nor the one with an unknown key, may write to
    // the output.
    EXPECT_EQ(value, "untouched");
    m_manager->SaveData("rootcaCID", "container-7");
    EXPECT_TRUE(m_manager->GetData("rootcaCID", value));
    EXPECT_EQ(value, "container-7");
    m_manager->RemovePersistencyKeyValue("rootcaCID");
    EXPECT_FALSE(m_manager->GetData("rootcaCID", value));
    EXPECT_TRUE(capture.Contains("[KVS] Key: rootcaCID has been removed."));
}

TEST_F(ZornManagerOperationsTest, RootCaPresentInTheTokenNeedsAnInstalledRootAndAStoredContainerId) {
    struct Row {
        bool certificateHandler;
        bool persistence;
        bool rootInstalled;
        const char* storedId;  // nullptr: none stored
        bool present;
        // The expected output, which keeps its start value "untouched" unless the check succeeds.
        std::string id;
    };
    // The first four rows each take away exactly one condition, in the order of the fields; the
    // last row meets them all.
    const Row rows[] = {
        {false, true, true, "c-1", false, "untouched"}, {true, false, true, "c-1", false, "untouched"},
        {true, true, false, "c-1", false, "untouched"}, {true, true, true, nullptr, false, "untouched"},
        {true, true, true, "c-1", true, "c-1"},
    };
    for (const auto& row : rows) {
        // Each row gets its own directory, store and manager, so that nothing is carried over. The
        // fourth row depends on it: it expects no stored id, while the three rows before it all
        // save "c-1".
        pnc::test::TemporaryDataDir data;
        m_persistence = std::make_shared<Persistence>();
        m_persistence->InitComponentsFactory();
        m_manager = std::make_shared<Manager>(pnc::test::RecordingManagerParts(m_journal));
        if (row.certificateHandler) {
            HandCertificateHandler();
        }
        if (row.persistence) {
            HandPersistence();
        }
        // The certificate handler is shared by all rows, so its flag has to be set anew in each.
        m_cch->rootCaInstalled = row.rootInstalled;
        // Saved straight into the store, not through the manager, so the id exists even in the row
        // whose manager has no persistence. That row then fails for the missing reference alone.
        if (row.storedId != nullptr) {
            m_persistence->SaveKeyValue("rootcaCID", row.storedId);
        }
        std::string id = "untouched";
        ara::log::CaptureSink capture;
        EXPECT_EQ(m_manager->RootCA_PresentInTEE(id), row.present);
        EXPECT_EQ(id, row.id);
        // The line names only m_cch_mng, but it is also logged when just the persistence is
        // missing. A missing root or a missing id does not cause it.
        EXPECT_EQ(
            capture.Contains("[Zorn_Mngr]TEEExist_AtLeastOneRootCACertificatesInstalled_V2G_PE m_cch_mng = nullptr"),
            !row.certificateHandler || !row.persistence);
    }
}

TEST_F(ZornManagerOperationsTest, TimePointsBecomeUtcDateTimes) {
    const std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds> time{
        std::chrono::milliseconds(1500)};
    // The same instants are converted under zones on, ahead of and behind UTC, so any use of local
    // time would change the text.
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        EXPECT_EQ(Manager::timePoint_To_ZornDateTime(time).GetValue(), "1970-01-01T00:00:01.500+00:00") << zone;
        // Summer time applies in Berlin and New York on this date. The fraction of 999999999 ns is
        // cut to .999 and not rounded, otherwise the time would read 10:00:01.000.
        const std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds> summer{
            std::chrono::seconds(1782900000) + std::chrono::nanoseconds(999999999)};
        EXPECT_EQ(Manager::timePoint_To_ZornDateTime(summer).GetValue(), "2026-07-01T10:00:00.999+00:00") << zone;
    }
    ::unsetenv("TZ");
    ::tzset();
}

// Every time point of the nanosecond clock has its date, also before 1970 with a fraction of a second.
TEST_F(ZornManagerOperationsTest, TimePointsAtTheEndsOfTheClockBecomeUtcDateTimes) {
    using Nanoseconds = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;
    // Fractions go down to the earlier millisecond, also for negative counts. -500 ms is second -1
    // plus 500 ms, thus 23:59:59.500. The minimum is about -9223372036.854776 s, that is second
    // -9223372037 plus .145224, thus .145, while the maximum ends in .854775 and gives .854.
    const struct {
        Nanoseconds time;
        const char* text;
    } cases[] = {
        {Nanoseconds(std::chrono::milliseconds(-500)), "1969-12-31T23:59:59.500+00:00"},
        // 2300-01-01 through a nanosecond count that wrapped.
        {Nanoseconds(std::chrono::nanoseconds(-8032952073709551616)), "1715-06-13T00:25:26.290+00:00"},
        {Nanoseconds::min(), "1677-09-21T00:12:43.145+00:00"},
        {Nanoseconds::max(), "2262-04-11T23:47:16.854+00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Manager::timePoint_To_ZornDateTime(c.time).GetValue(), c.text);
    }
}

TEST_F(ZornManagerOperationsTest, DiagnosisAndPrivacyGoWhereTheyBelong) {
    ara::log::CaptureSink capture;
    m_manager->Contract_DiagErr_InvalidContractMemoryIndex(true);
    EXPECT_TRUE(
        capture.Contains("[Zorn_Mngr] Contract_DiagErr_InvalidContractMemoryIndex: DiagInterfaceImpl pointer is NULL"));
    // The general handler learns the new mode even though it cannot be stored; the missing store
    // only adds a log line.
    m_manager->PrivacyModeUpdate(true);
    EXPECT_EQ(m_journal->Entries().back(), "GEN SetPrivacyMode true");
    EXPECT_TRUE(capture.Contains("CZornManager::PrivacyModeUpdate: Persistance pointer is NULL"));

    const auto diagnostics = std::make_shared<pnc::test::RecordingDiagnostics>(m_journal);
    PNC_COMPONENT_TYPE kind = PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface;
    m_manager->SetComponentRef(kind, diagnostics);
    const auto before = m_journal->Entries().size();
    // A false flag is passed on like a true one, as 0 and 1 in the journal, and not swallowed by
    // the manager.
    m_manager->Contract_DiagErr_InvalidContractMemoryIndex(false);
    m_manager->Contract_DiagErr_InvalidContractMemoryIndex(true);
    m_manager->Contract_DiagErr_Reset();
    m_manager->RootCa_DiagErr_Reset();
    const auto entries = m_journal->Entries();
    EXPECT_EQ(std::vector<std::string>(entries.begin() + static_cast<long>(before), entries.end()),
              (std::vector<std::string>{"diag InvalidContractMemoryIndex 0", "diag InvalidContractMemoryIndex 1",
                                        "diag ResetPncCauseFailureInstallationContract",
                                        "diag ResetPncCauseFailureInstallationRootCertificateContainerErrors"}));

    // Stored on a thread of its own.
    HandPersistence();
    m_manager->PrivacyModeUpdate(false);
    // Starts as the opposite of the expected value, so the wait can end only after a false has
    // really been read from the store. Polling is needed because PrivacyModeUpdate returns before
    // the other thread has finished.
    bool stored = true;
    EXPECT_TRUE(pnc::test::Eventually([&] { return m_persistence->GetKeyValue("priv_mode", stored) && !stored; }));
}

// A request container is published (the element shows "csrPending" and its
// reference) only when the store took it, else an error line says so; it is
// kept under "csr" either way, as the container of the pending key pair. The
// reference comes first, so that no client reads "csrPending" without it.
TEST_F(ZornManagerOperationsTest, ARequestContainerIsPublishedOnlyWhenTheStoreTookIt) {
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "taken" : "refused");
        auto parts = pnc::test::RecordingManagerParts(m_journal);
        const auto cdn = std::make_shared<pnc::test::RecordingCdn>(m_journal);
        // Has to be put into the parts before the manager is built from them, so each pass creates
        // a new manager.
        cdn->refuses = !takes;
        parts.cdn = cdn;
        m_manager = std::make_shared<Manager>(parts);
        HandPersistence();
        // Both passes use the same store. Without this removal the container kept by the first
        // pass would satisfy the last check of the second, even if the refused container had not
        // been kept.
        m_persistence->Remove_BrantCSR();
        ara::log::CaptureSink capture;
        const auto before = m_journal->Entries().size();
        std::string location = "untouched";
        m_manager->StoreCSRBrantContainerToCdnPersistence("container", location, true);
        // On refusal the output is emptied, not left at "untouched", so a caller can tell failure
        // by an empty location.
        EXPECT_EQ(location.empty(), !takes) << location;
        // Built from the returned location, so the handler must have received the same reference
        // as the caller.
        const std::vector<std::string> published = {"VEH UpdatePNCVehCertifSigningRequestRef " + location,
                                                    "VEH UpdatePNCVehCertifState csrPending"};
        EXPECT_EQ(m_journal->EntriesSince(before), takes ? published : std::vector<std::string>());
        // The logged size is the length of the text "container", 9 characters.
        EXPECT_EQ(capture.Contains("[Zorn_Mngr] The vehicle certificate request container of 9 bytes is not stored in "
                                   "cdn: it is not published"),
                  !takes);
        std::string kept;
        m_manager->GetCSRBrantContainer(kept);
        EXPECT_EQ(kept, "container");
    }
}

// No reference is handed over here: the certificate store belongs to the parts the manager is
// built from.
TEST_F(ZornManagerOperationsTest, TheCertificateStoreIsReachedThroughTheManager) {
    const std::string uri = m_manager->StoreCertificateToCdn("abc");
    ASSERT_FALSE(uri.empty());
    const auto certificate = m_manager->GetCertificate(uri);
    ASSERT_NE(certificate, nullptr);
    // Compares pointers, so both ways must lead to the same certificate object and not to equal
    // copies.
    EXPECT_EQ(m_manager->GetCertificateFromCdn(uri), certificate);
    EXPECT_EQ(certificate->GetBinaryData(), "abc");
    // An unknown location gives a null pointer, which callers have to check for.
    EXPECT_EQ(m_manager->GetCertificate("/cdn/certificates/unknown"), nullptr);
    ara::log::CaptureSink capture;
    // Deleting goes by the certificate's UUID, while reading goes by its URI.
    m_manager->DeleteCertificateFromCdn(certificate->GetUuid());
    EXPECT_TRUE(capture.Contains("[Zorn_Mngr]DeleteCertificateFromCdn entered"));
    EXPECT_EQ(m_journal->Entries().back(), "cdn DeleteCertificate " + certificate->GetUuid().ToString());
    std::string path = "untouched";
    // The output is overwritten with an empty text here, unlike GetData, which leaves it alone
    // when it fails.
    m_manager->GetCDNAbsolutePath(path);
    EXPECT_EQ(path, "") << "empty before the initialisation";
}

}  // namespace
