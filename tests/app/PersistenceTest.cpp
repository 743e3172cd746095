/*
 * Exercises Persistence on a KeyValueStorage kept in a temporary folder: what it seeds, what a
 * later run reads back, when writes are refused and how failures are reported. Many cases get the
 * component from Open(), which hands it the storage but keeps a raw pointer, so a case can plant
 * values behind the component's back and see what landed. Others construct Persistence directly,
 * so that it opens the store itself, as in a second run or with a corrupt file. State changes go
 * in through Announce() and come back as confirmations on the shared client, while a CaptureSink
 * created beforehand collects the log lines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/Persistence.h"
#include "platform/exec/ComponentClient.h"
#include "platform/log/CaptureSink.h"
#include "platform/per/ExceptionPhysicalStorageError.h"
#include "platform/per/KeyValueStorage.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/TemporaryDataDir.h"

namespace {

namespace fs = std::filesystem;
using ara::per::KeyValueStorage;
using ara::per::KvsType;
using ara::stm::ComponentClient;
using ara::stm::ComponentClientReturnType;
using pnc::pnc_diag_utilities::COUNTERINDEX;
using pnc::pnc_diag_utilities::PNC_VEHICLE_CERTIFICATE_STATUS;
using pnc::pnc_service::pnc_service_persistence::Persistence;

// The gate case counts this line, one per refused write, so the text has to match what the
// component logs, character for character.
const std::string kShutdownLine = "[KVS] Prepare for shutdown active, persistency operations are not allowed anymore.";

// Lets the cases loop over plain numbers. The cast checks no range; the callers here stay within 0
// to 38, the indices of the 39 seeded counters.
COUNTERINDEX Counter(unsigned index) { return static_cast<COUNTERINDEX>(index); }

// The counters of all records in record and field order (records are plain
// runs of unsigned shorts).
std::vector<unsigned short> Flatten(const Persistence::LifetimeRecordsTuple& records) {
    // Values are appended in tuple order and, within a record, in field order, so position i can
    // be compared with counter ErrC<i>.
    std::vector<unsigned short> counters;
    std::apply(
        [&counters](const auto&... record) {
            // A generic lambda, because each record is a type of its own. The comma fold below
            // calls it from left to right, which is what keeps the record order.
            auto append = [&counters](const auto& one) {
                // The length follows from the record: five unsigned shorts are 10 bytes, and 10 /
                // 2 gives five entries. A field of another type, or padding, would turn up here as
                // false counters.
                unsigned short fields[sizeof one / sizeof(unsigned short)];
                // Copying the bytes avoids reading the record through a pointer to another type,
                // which the aliasing rules forbid.
                std::memcpy(fields, &one, sizeof one);
                counters.insert(counters.end(), std::begin(fields), std::end(fields));
            };
            (append(record), ...);
        },
        records);
    return counters;
}

// Binary mode keeps the bytes as they are on disk, so a comparison notices any rewrite. A file
// that cannot be opened gives an empty string rather than an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns a new object on each call, so a case can hand one copy to the component by name and
// compare it afterwards with an untouched one. The +01:00 offset lets a round trip show whether
// the offset survives too.
zorn::format::DateTime LastReset() { return zorn::format::DateTime(2026, 12, 14, 8, 10, 33, 123000, "+01:00"); }

// GoogleTest builds a new fixture for each case, so no stored key and no confirmation carries over
// from one case to the next. Components are locals of the case and are gone before the fixture's
// folder is.
class PersistenceTest : public ::testing::Test {
protected:
    // The component over a storage the test can look into.
    std::unique_ptr<Persistence> Open() {
        auto storage = std::make_unique<KeyValueStorage>(Persistence::kStorageInstance);
        // The pointer has to be taken before the move below, which leaves the unique_ptr null.
        m_view = storage.get();
        return std::make_unique<Persistence>(std::move(storage));
    }

    // The component answers through the client passed in, so the result of an announcement is read
    // from m_client and not from a return value.
    void Announce(Persistence& persistence, unsigned int state, const std::string& name) {
        persistence.update(m_client, state, name);
    }

    // Has to name the file the component opens; otherwise the corrupt-store case would plant its
    // content where nobody reads it.
    fs::path StoreFile() const { return m_data.Path() / "Key_Value_Port.json"; }

    // Declared first and therefore destroyed last among the members.
    pnc::test::TemporaryDataDir m_data;
    // Not owned: it is null until Open() has run and dangles once the component is destroyed.
    // Cases that reset the component open a new KeyValueStorage to look further.
    KeyValueStorage* m_view = nullptr;
    // One client serves the whole case, so its confirmations pile up in the order of the
    // announcements.
    ComponentClient m_client{"PnC__TOLV1_Sys_Adaptive_01", nullptr};
};

TEST_F(PersistenceTest, FreshStorageHoldsTheSeededCountersAndNothingElse) {
    ara::log::CaptureSink capture;
    auto persistence = Open();
    persistence->InitComponentsFactory();

    const auto keys = m_view->GetAllKeys();
    // This count is what proves "nothing else": the loop then finds ErrC0 to ErrC38, which are 39
    // names, leaving no room for another key.
    EXPECT_EQ(keys.size(), 39u);
    for (unsigned index = 0; index < 39; ++index) {
        const KvsType counter = m_view->GetValue("ErrC" + std::to_string(index));
        EXPECT_EQ(counter, KvsType(std::uint16_t{0})) << index;
    }

    // Starts as true so that a getter which fails but still writes a default false would be
    // noticed. The date and the text below are prefilled for the same reason.
    bool privacy = true;
    EXPECT_FALSE(persistence->GetOldPrivacyValue(privacy));
    EXPECT_TRUE(privacy);
    EXPECT_EQ(persistence->GetSwitchControlValues(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(persistence->Get_PNC_VehicleCertificateStatus(), PNC_VEHICLE_CERTIFICATE_STATUS::INIT);
    EXPECT_EQ(persistence->Get_BrantCSR(), "");
    zorn::format::DateTime untouched = LastReset();
    EXPECT_FALSE(persistence->GetLastFactoryReset(untouched));
    EXPECT_EQ(untouched, LastReset());
    std::string text = "unchanged";
    EXPECT_FALSE(persistence->GetKeyValue("rootcaCID", text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(persistence->GetErrorCounters(), std::vector<unsigned short>(39, 0));
    EXPECT_EQ(Flatten(persistence->GetStructsTuple()), std::vector<unsigned short>(39, 0));

    EXPECT_TRUE(capture.Contains("[KVS] Init"));
    EXPECT_TRUE(capture.Contains("[KVS]Get_PNC_VehicleCertificateStatus failed reading from persistency"));
    EXPECT_TRUE(capture.Contains("[KVS] Brant CSR - key does not exist or could not retrieve value."));
    EXPECT_TRUE(capture.Contains("[KVS] Fct rst - key does not exist or could not retrieve value."));
}

TEST_F(PersistenceTest, InitialisingTwiceSeedsOnceAndKeepsExistingCounters) {
    ara::log::CaptureSink capture;
    auto persistence = Open();
    // Planted before the first initialisation, so that seeding meets keys that already exist.
    // Resetting them to zero would lose what earlier runs had counted.
    m_view->SetValue("ErrC5", KvsType(std::uint16_t{7}));
    m_view->SetValue("ErrC6", KvsType(std::uint32_t{70000}));
    persistence->InitComponentsFactory();
    persistence->InitComponentsFactory();
    // Two calls but one line: the second call has to notice that the work is done.
    EXPECT_EQ(capture.Count("[KVS] Init"), 1u);
    EXPECT_TRUE(persistence->IsFactoryDone());
    EXPECT_EQ(m_view->GetValue("ErrC5"), KvsType(std::uint16_t{7}));
    EXPECT_EQ(m_view->GetValue("ErrC6"), KvsType(std::uint32_t{70000}));
    // The stored number is wider than the unsigned short handed out, so only the low 16 bits show:
    // 70000 - 65536 = 4464. The stored value itself stays 70000, as checked above.
    EXPECT_EQ(persistence->GetErrorCounters()[6], 70000 & 0xFFFF);
}

TEST_F(PersistenceTest, WhatOneRunStoresTheNextReadsBack) {
    // The explicit length is needed because the bytes include zeros; built from the pointer alone,
    // the string would end before the third byte. Nine takes the six escaped bytes and "tai".
    const std::string slot("\x30\x82\x00\x01\xff\x00tail", 9);
    {
        // The block destroys the first component before the second one opens the same store, which
        // is what makes them two separate runs.
        Persistence first;
        first.InitComponentsFactory();
        first.StorePrivacyValue(true);
        bool loaded = false;
        // False although a value was stored just above: the getter reports what an earlier run
        // left, and this store began empty.
        EXPECT_FALSE(first.GetOldPrivacyValue(loaded));
        first.Store_BrantCSR("{\"alg\":\"ES256\"}.payload.signature");
        first.Store_PNCVechicleCertificateStatus(PNC_VEHICLE_CERTIFICATE_STATUS::PRESENT);
        auto reset = LastReset();
        first.StoreLastFactoryReset(reset);
        first.SaveKeyValue("activationState", "activated");
        first.SaveKeyValue("rootCertificateReportUnknownState", "reportAll");
        first.SaveKeyValue("rootcaCID", "CID-42");
        first.SaveKeyValue("UCR_SLOT_3", slot);
        first.SetErrorCounters(Counter(28), 7);
    }
    ara::log::CaptureSink capture;
    Persistence second;
    EXPECT_TRUE(capture.Contains("[KVS] Persistency up and running!"));
    second.InitComponentsFactory();
    bool privacy = false;
    EXPECT_TRUE(second.GetOldPrivacyValue(privacy));
    EXPECT_TRUE(privacy);
    // Stores the opposite of the old value. The getter must go on answering true for the rest of
    // this run, so a reader that looked at the current key would fail here.
    second.StorePrivacyValue(false);
    EXPECT_TRUE(second.GetOldPrivacyValue(privacy));
    EXPECT_TRUE(privacy) << "the value stored before this run";

    EXPECT_EQ(second.Get_BrantCSR(), "{\"alg\":\"ES256\"}.payload.signature");
    EXPECT_EQ(second.Get_PNC_VehicleCertificateStatus(), PNC_VEHICLE_CERTIFICATE_STATUS::PRESENT);
    EXPECT_TRUE(capture.Contains("[KVS]Get_PNC_VehicleCertificateStatus succesful read from persistency"));
    zorn::format::DateTime reset;
    EXPECT_TRUE(second.GetLastFactoryReset(reset));
    EXPECT_EQ(reset, LastReset());
    // The order is fixed: activationState first, then rootCertificateReportUnknownState. Callers
    // tell the two apart by position only.
    EXPECT_EQ(second.GetSwitchControlValues(), (std::vector<std::string>{"activated", "reportAll"}));
    std::string value;
    EXPECT_TRUE(second.GetKeyValue("rootcaCID", value));
    EXPECT_EQ(value, "CID-42");
    EXPECT_TRUE(second.GetKeyValue("UCR_SLOT_3", value));
    // Checked apart from the content so that a value cut at an embedded zero byte shows up as a
    // length of 2 instead of 9.
    EXPECT_EQ(value.size(), slot.size());
    EXPECT_EQ(value, slot);
    // Counter 28 belongs to the contract record. The root certificate record has a field of the
    // same name, and its zero shows that the 7 did not end up in the wrong record.
    const auto records = second.GetStructsTuple();
    EXPECT_EQ(std::get<pnc::pnc_diag_utilities::Pnc_cause_failure_installation_contract_lifetime>(records)
                  .failed_installation_generic_counter,
              7);
    EXPECT_EQ(std::get<pnc::pnc_diag_utilities::Pnc_cause_failure_installation_root_certificate_container_lifetime>(
                  records)
                  .failed_installation_generic_counter,
              0);
}

// One write operation together with the means to judge it: write calls the component, landed looks
// into the storage for the effect, and gated says whether a closed gate must hold it back. landed
// has to be false beforehand, which writeAll arranges.
struct Writer {
    const char* name;
    std::function<void(Persistence&)> write;
    std::function<bool(KeyValueStorage&)> landed;
    bool gated;
};

TEST_F(PersistenceTest, PrepareShutdownGatesSixWritersUntilOn) {
    // Captured by reference in one of the writers below, so it has to live as long as the list
    // does.
    auto reset = LastReset();
    const std::vector<Writer> writers = {
        {"StorePrivacyValue", [](Persistence& p) { p.StorePrivacyValue(true); },
         [](KeyValueStorage& s) { return s.HasKey("priv_mode"); }, true},
        {"SaveKeyValue", [](Persistence& p) { p.SaveKeyValue("rootcaCID", "CID-7"); },
         [](KeyValueStorage& s) { return s.HasKey("rootcaCID"); }, true},
        {"Store_BrantCSR", [](Persistence& p) { p.Store_BrantCSR("new container"); },
         [](KeyValueStorage& s) { return s.GetValue("csr") == KvsType("new container"); }, true},
        {"Remove_BrantCSR", [](Persistence& p) { p.Remove_BrantCSR(); },
         [](KeyValueStorage& s) { return !s.HasKey("csr"); }, true},
        {"StoreLastFactoryReset", [&reset](Persistence& p) { p.StoreLastFactoryReset(reset); },
         [](KeyValueStorage& s) { return s.HasKey("fct_rst"); }, true},
        {"SetErrorCounters", [](Persistence& p) { p.SetErrorCounters(Counter(3), 9); },
         [](KeyValueStorage& s) { return s.GetValue("ErrC3") == KvsType(std::uint16_t{9}); }, true},
        {"Store_PNCVechicleCertificateStatus",
         [](Persistence& p) { p.Store_PNCVechicleCertificateStatus(PNC_VEHICLE_CERTIFICATE_STATUS::DELETED); },
         [](KeyValueStorage& s) { return s.GetValue("pncVehCertifStatus") == KvsType(std::uint8_t{4}); }, false},
        {"RemoveKeyValue", [](Persistence& p) { p.RemoveKeyValue("UCR_SLOT_1"); },
         [](KeyValueStorage& s) { return !s.HasKey("UCR_SLOT_1"); }, false},
    };
    auto persistence = Open();
    persistence->InitComponentsFactory();
    // Runs all eight writers from the same starting state, so that no writer's result depends on
    // the one before it or on an earlier round.
    const auto writeAll = [&](bool gateOpen) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(writer.name);
            for (const char* key : {"priv_mode", "rootcaCID", "fct_rst", "pncVehCertifStatus"}) {
                // Goes straight to the storage. That works even while the gate is closed, because
                // the gate sits in the component and not in the storage.
                m_view->RemoveKey(key);
            }
            // The keys that writers remove must exist first; otherwise a refused removal would
            // look as if it had landed. The old text also lets Store_BrantCSR be recognised by its
            // new one.
            m_view->SetValue("csr", KvsType("old container"));
            m_view->SetValue("UCR_SLOT_1", KvsType("slot"));
            m_view->SetValue("ErrC3", KvsType(std::uint16_t{0}));
            writer.write(*persistence);
            // With the gate closed, StorePrivacyValue gives false || !true, so nothing may land,
            // while RemoveKeyValue gives false || !false and must land. With the gate open, all
            // eight must.
            EXPECT_EQ(writer.landed(*m_view), gateOpen || !writer.gated);
        }
    };

    ara::log::CaptureSink capture;
    Announce(*persistence, ComponentClient::kStatePrepareShutdown, "kPrepSD");
    EXPECT_TRUE(capture.Contains("[KVS] Received update from ComponentClient state: kPrepSD"));
    EXPECT_TRUE(capture.Contains("[KVS] Called: SycnToStorage()"));
    EXPECT_TRUE(capture.Contains("[KVS] SyncStorage successful, reporting kSuccess to ComponentState"));
    writeAll(false);
    // One line for each of the six gated writers; the two ungated ones must not log it.
    EXPECT_EQ(capture.Count(kShutdownLine), 6u);

    // Neither kInit nor an unknown number is accepted as a state, and neither may reopen the gate:
    // the round after them expects the same refusals.
    Announce(*persistence, ComponentClient::kStateInit, "kInit");
    Announce(*persistence, 7, "kSomethingElse");
    EXPECT_EQ(capture.Count("[KVS] Received unknown state, reporting kInvalid to ComponentState"), 2u);
    writeAll(false);

    Announce(*persistence, ComponentClient::kStateOn, "kOn");
    // Drops the refusals of the two closed rounds, so that the zero below speaks for the open
    // round alone.
    capture.Clear();
    writeAll(true);
    EXPECT_EQ(capture.Count(kShutdownLine), 0u);

    const auto confirmations = m_client.Confirmations();
    const std::vector<std::tuple<unsigned int, std::string, ComponentClientReturnType>> expected = {
        {ComponentClient::kStatePrepareShutdown, "kPrepSD", ComponentClientReturnType::kSuccess},
        {ComponentClient::kStateInit, "kInit", ComponentClientReturnType::kInvalid},
        {7, "kSomethingElse", ComponentClientReturnType::kInvalid},
        {ComponentClient::kStateOn, "kOn", ComponentClientReturnType::kSuccess},
    };
    // An ASSERT, because the loop below would index past the end if a confirmation were lacking.
    ASSERT_EQ(confirmations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(confirmations[i].state, std::get<0>(expected[i]));
        EXPECT_EQ(confirmations[i].stateName, std::get<1>(expected[i]));
        EXPECT_EQ(confirmations[i].result, std::get<2>(expected[i]));
    }
}

TEST_F(PersistenceTest, FailedSyncIsConfirmedAsGeneralErrorAndTheGateStaysClosed) {
    ara::log::CaptureSink capture;
    auto persistence = Open();
    persistence->InitComponentsFactory();
    // Taking the folder away under the open store is what makes the coming sync fail.
    fs::remove_all(m_data.Path());
    Announce(*persistence, ComponentClient::kStatePrepareShutdown, "kPrepSD");
    ASSERT_EQ(m_client.Confirmations().size(), 1u);
    EXPECT_EQ(m_client.Confirmations()[0].result, ComponentClientReturnType::kGeneralError);
    EXPECT_TRUE(capture.ContainsFragment("[KVS] Persistency not available (PhysicalStorage - "));
    EXPECT_TRUE(capture.Contains("[KVS] SyncStorage failed, reporting kGeneralError to ComponentState"));
    // The gate closes even though the sync failed. Only the refusal line is checked, since the
    // folder is gone and the write could not have landed anyway.
    persistence->SaveKeyValue("rootcaCID", "late");
    EXPECT_TRUE(capture.Contains(kShutdownLine));
}

TEST_F(PersistenceTest, CorruptStoreIsLeftForInspectionAndTheComponentRunsWithout) {
    // Well-formed JSON but not the store's layout, so a syntax check alone would not turn it away.
    const std::string foreign = "{\"not\": \"our store\"}";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // component opens the file.
    std::ofstream(StoreFile()) << foreign;
    ara::log::CaptureSink capture;
    Persistence persistence;
    EXPECT_TRUE(capture.ContainsFragment("[KVS] Persistency not available (PhysicalStorage - "));
    persistence.InitComponentsFactory();
    EXPECT_TRUE(capture.Contains("[KVS] DB connection is faulty."));

    // From here on the case calls writers and readers without a storage behind them. Writers must
    // return quietly, and readers must report false or the same defaults as on a fresh store.
    persistence.StorePrivacyValue(true);
    persistence.SaveKeyValue("rootcaCID", "CID");
    persistence.Store_BrantCSR("container");
    persistence.Store_PNCVechicleCertificateStatus(PNC_VEHICLE_CERTIFICATE_STATUS::PRESENT);
    persistence.RemoveKeyValue("rootcaCID");
    persistence.Remove_BrantCSR();
    auto reset = LastReset();
    persistence.StoreLastFactoryReset(reset);
    std::string text;
    bool flag = false;
    EXPECT_FALSE(persistence.GetKeyValue("rootcaCID", text));
    EXPECT_FALSE(persistence.GetKeyValue("priv_mode", flag));
    EXPECT_FALSE(persistence.GetOldPrivacyValue(flag));
    EXPECT_EQ(persistence.Get_BrantCSR(), "");
    EXPECT_FALSE(persistence.GetLastFactoryReset(reset));
    EXPECT_EQ(persistence.GetSwitchControlValues(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(persistence.Get_PNC_VehicleCertificateStatus(), PNC_VEHICLE_CERTIFICATE_STATUS::INIT);
    EXPECT_TRUE(capture.Contains("[KVS]Get_PNC_VehicleCertificateStatus connection NULL"));

    // Removes the identical line logged by InitComponentsFactory, which would otherwise make the
    // count below five.
    capture.Clear();
    persistence.SetErrorCounters(Counter(1), 3);
    // Without a storage the list is empty, not 39 zeros, while the records still come back
    // zero-filled. A caller that indexes the list has to check its size first.
    EXPECT_TRUE(persistence.GetErrorCounters().empty());
    EXPECT_EQ(Flatten(persistence.GetStructsTuple()), std::vector<unsigned short>(39, 0));
    persistence.PrintErrorCountersTuple();
    EXPECT_EQ(capture.Count("[KVS] DB connection is faulty."), 4u);

    Announce(persistence, ComponentClient::kStatePrepareShutdown, "kPrepSD");
    ASSERT_EQ(m_client.Confirmations().size(), 1u);
    // Shutdown is still confirmed as a success, because there is nothing to sync. The loss is told
    // by the log line searched for below.
    EXPECT_EQ(m_client.Confirmations()[0].result, ComponentClientReturnType::kSuccess);
    bool errorLogged = false;
    // Walks the lines by hand because the level matters as well as the text.
    for (const auto& line : capture.Lines()) {
        errorLogged |= line.level == ara::log::LogLevel::kError &&
                       line.text == "[KVS] SyncStorage without storage: nothing of this run has been kept";
    }
    EXPECT_TRUE(errorLogged);
    // Neither the start, the writes nor the shutdown sync may have touched the foreign file.
    EXPECT_EQ(ReadFile(StoreFile()), foreign);
}

TEST_F(PersistenceTest, MissingDataFolderIsReported) {
    ::setenv("PNC_DATA_DIR", (m_data.Path() / "missing").c_str(), 1);
    ara::log::CaptureSink capture;
    Persistence persistence;
    // A missing folder is reported as StorageLocation, unlike an unreadable file, which is
    // reported as PhysicalStorage.
    EXPECT_TRUE(capture.ContainsFragment("[KVS] No storage file available (StorageLocation - "));
}

// A change without its record could not be completed after a power loss, and
// a start that cannot list the records cannot tell which staged objects a
// record still needs.
TEST_F(PersistenceTest, WithoutStorageTokenChangesAreRefusedAndTheRecordsCannotBeRead) {
    ::setenv("PNC_DATA_DIR", (m_data.Path() / "missing").c_str(), 1);
    ara::log::CaptureSink capture;
    Persistence persistence;
    EXPECT_FALSE(persistence.StoreTokenChange("contract slot 1", "the record"));
    EXPECT_TRUE(capture.Contains("[KVS] Failed to store a token change record."));
    // nullopt means the records could not be read; an empty map would claim that there are none.
    EXPECT_EQ(persistence.TokenChanges(), std::nullopt);
}

// A token change acts on what it is told: a record reported as refused
// while it stays stored would be carried out at the next start for a change
// its caller abandoned. A record that a power loss may take is refused, and
// goes again; every other write stays stored and is reported so.
TEST_F(PersistenceTest, WritesStoredDespiteAFailedFolderSyncAreReportedAsStoredButForAChangeRecord) {
    auto persistence = Open();
    // Stored while folder syncs still work, so that the removal below has a record to remove.
    ASSERT_TRUE(persistence->StoreTokenChange("vehicle certificate", "the earlier record"));
    ::setenv("PNC_TEST_FAIL_FOLDER_SYNC", "1", 1);
    EXPECT_FALSE(persistence->StoreTokenChange("root CA container", "the record"));
    EXPECT_TRUE(persistence->StoreTokenChangeValue("rootcaCID", KvsType("C-NEW")));
    EXPECT_TRUE(persistence->RemoveTokenChange("vehicle certificate"));
    EXPECT_TRUE(persistence->SaveKeyValue("csr", "the container"));
    ::unsetenv("PNC_TEST_FAIL_FOLDER_SYNC");
    // The component lets go of the store before it is opened again, so the check reads what is on
    // disk.
    persistence.reset();
    KeyValueStorage stored(Persistence::kStorageInstance);
    // Neither token change record may be listed: one was refused and taken back, the other
    // removed. No ErrC keys appear because this case never calls InitComponentsFactory.
    EXPECT_EQ(stored.GetAllKeys(), (std::vector<std::string>{"csr", "rootcaCID"}));
}

TEST_F(PersistenceTest, CountersWrapAndFeedTheirRecordFields) {
    auto persistence = Open();
    persistence->InitComponentsFactory();

    persistence->SetErrorCounters(Counter(28), 7);
    EXPECT_EQ(m_view->GetValue("ErrC28"), KvsType(std::uint16_t{7}));

    // A non-zero argument replaces the counter, while 0 adds one to it. So 65535 followed by 0
    // stores 65536, which needs the wider type and reads back as 0 in 16 bits.
    persistence->SetErrorCounters(Counter(10), 65535);
    persistence->SetErrorCounters(Counter(10), 0);
    EXPECT_EQ(m_view->GetValue("ErrC10"), KvsType(std::uint32_t{65536}));
    EXPECT_EQ(persistence->GetErrorCounters()[10], 0);
    // Adds one again: 65537 is stored, and its low 16 bits are 1.
    persistence->SetErrorCounters(Counter(10), 0);
    EXPECT_EQ(persistence->GetErrorCounters()[10], 1);

    persistence->SetErrorCounters(Counter(11), 5);
    // 5 plus one gives 6; had 0 been taken as a value to store, this would read 0.
    persistence->SetErrorCounters(Counter(11), 0);
    EXPECT_EQ(persistence->GetErrorCounters()[11], 6);

    std::vector<unsigned short> expected;
    for (unsigned index = 0; index < 39; ++index) {
        // index + 1 is never 0, so each call replaces what is there, including counters 10, 11 and
        // 28 from above. The values all differ, so two swapped counters or record fields would
        // show.
        persistence->SetErrorCounters(Counter(index), static_cast<unsigned short>(index + 1));
        expected.push_back(static_cast<unsigned short>(index + 1));
    }
    EXPECT_EQ(persistence->GetErrorCounters(), expected);
    EXPECT_EQ(Flatten(persistence->GetStructsTuple()), expected);

    ara::log::CaptureSink capture;
    persistence->PrintErrorCountersTuple();
    EXPECT_TRUE(capture.Contains("[KVS] STRUCT - Pnc_cause_failure_installation_root_certificate_container_lifetime:"));
    EXPECT_TRUE(capture.Contains("[KVS] STRUCT - Pnc_cause_failure_installation_contract_lifetime:"));
    EXPECT_TRUE(capture.Contains("[KVS] failed_invalid_data_counter: 39"));
    EXPECT_EQ(capture.Lines().size(), 8u + 39u);
    EXPECT_EQ(capture.Lines()[1].text, "[KVS] failed_installation_generic_counter: 1");
}

TEST_F(PersistenceTest, AnUnreadableCounterIsZeroAndTheOthersStillCount) {
    ara::log::CaptureSink capture;
    auto persistence = Open();
    persistence->InitComponentsFactory();
    // Three kinds of entry side by side: text where a number belongs, a missing key and a good
    // value. The initialisation above supplies the other keys, so exactly two reads fail.
    m_view->SetValue("ErrC3", KvsType("three"));
    m_view->RemoveKey("ErrC4");
    m_view->SetValue("ErrC5", KvsType(std::uint16_t{5}));
    const auto counters = persistence->GetErrorCounters();
    ASSERT_EQ(counters.size(), 39u);
    EXPECT_EQ(counters[3], 0);
    EXPECT_EQ(counters[4], 0);
    EXPECT_EQ(counters[5], 5);
    EXPECT_TRUE(capture.Contains("[KVS] Logic - the value is not an unsigned integer"));
    EXPECT_TRUE(capture.Contains("[KVS] Logic - no value for the key"));
    EXPECT_EQ(capture.Count("[KVS] Failed to get error counters."), 2u);

    // An unreadable counter must keep its place as a zero. If 3 and 4 were skipped, the 5 would
    // slide into another field.
    auto records = persistence->GetStructsTuple();
    EXPECT_EQ(std::get<pnc::pnc_diag_utilities::
                           Pnc_cause_failure_communication_error_reporting_unvalidatable_root_certificates_lifetime>(records)
                  .failed_timeout_PnCS_CU_counter,
              5);

    std::vector<unsigned short> few = {1, 2, 3};
    // A default-constructed tuple value-initialises its elements, so fields that get no counter
    // stay 0.
    Persistence::LifetimeRecordsTuple partial;
    unsigned short index = 0;
    Persistence::GetInstallationRootCertificateContainerErr(partial, few, index);
    Persistence::GetCommunicationErrorReportingUnvalidatableRootCertificatesErr(partial, few, index);
    // The index moves on for each field of the two records although only three values exist, so a
    // record read next would still start at its own position.
    EXPECT_EQ(index, 11);
    auto flat = Flatten(partial);
    EXPECT_EQ(std::vector<unsigned short>(flat.begin(), flat.begin() + 5), (std::vector<unsigned short>{1, 2, 3, 0, 0}));
}

// Only a corrupt store holds a record that is no text; the recovery at start
// removes it as one that cannot be read, and still completes the others.
TEST_F(PersistenceTest, ATokenChangeRecordThatIsNoTextIsListedEmptyAndHidesNoneOfTheOthers) {
    ara::log::CaptureSink capture;
    auto persistence = Open();
    // Planted through the storage because StoreTokenChange takes only text. The prefix is part of
    // the stored key but not of the names in the returned map.
    m_view->SetValue("tokenChange/contract slot 1", KvsType(std::uint16_t{1}));
    ASSERT_TRUE(persistence->StoreTokenChange("root CA container", "the record"));
    EXPECT_EQ(persistence->TokenChanges().value(),
              (std::map<std::string, std::string>{{"contract slot 1", ""}, {"root CA container", "the record"}}));
    EXPECT_TRUE(capture.Contains("[KVS] Logic - the value is not text"));
    EXPECT_EQ(capture.Count("[KVS] Failed to read the token change records."), 1u);
}

TEST_F(PersistenceTest, StorageFailuresAreLoggedNotThrown) {
    ara::log::CaptureSink capture;
    auto persistence = Open();
    persistence->InitComponentsFactory();

    // One byte above the limit, the smallest size that must be refused.
    persistence->SaveKeyValue("big", std::string(KeyValueStorage::kMaxValueBytes + 1, 'x'));
    EXPECT_TRUE(capture.Contains("[KVS] Logic exception - a value may hold at most 64 KiB"));
    EXPECT_TRUE(capture.Contains("[KVS] Failed to store key value data."));
    EXPECT_FALSE(m_view->HasKey("big"));

    // Each key gets a value its reader cannot use, so every getter below has to turn the failure
    // into its default and a log line.
    m_view->SetValue("priv_mode", KvsType(true));
    m_view->SetValue("activationState", KvsType(true));
    m_view->SetValue("csr", KvsType(std::uint8_t{1}));
    m_view->SetValue("fct_rst", KvsType("not a date"));
    // 0x105 is 261, more than fits the single byte in which a status is stored; the reader is
    // expected to answer INVALID.
    m_view->SetValue("pncVehCertifStatus", KvsType(std::uint32_t{0x105}));
    std::string text = "unchanged";
    EXPECT_FALSE(persistence->GetKeyValue("priv_mode", text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(capture.Contains("[KVS] Logic exception - the value is not text"));
    EXPECT_TRUE(capture.Contains("[KVS] Failed to read key value data."));
    EXPECT_EQ(persistence->GetSwitchControlValues(), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(capture.Contains("[KVS] Exception caught while getting SwitchControl values."));
    EXPECT_EQ(persistence->Get_BrantCSR(), "");
    EXPECT_TRUE(capture.Contains("[KVS] Exception caught while getting brant CSR."));
    auto reset = LastReset();
    EXPECT_FALSE(persistence->GetLastFactoryReset(reset));
    EXPECT_EQ(reset, LastReset());
    EXPECT_TRUE(capture.Contains("[KVS] Exception caught while getting factory reset."));
    EXPECT_EQ(persistence->Get_PNC_VehicleCertificateStatus(), PNC_VEHICLE_CERTIFICATE_STATUS::INVALID);

    // Removing a key that does not exist counts as success and logs the same line as a real
    // removal.
    persistence->RemoveKeyValue("nope");
    EXPECT_TRUE(capture.Contains("[KVS] Key: nope has been removed."));

    // With the folder gone, each change from here on fails when the file is to be written.
    fs::remove_all(m_data.Path());
    persistence->Store_BrantCSR("container");
    EXPECT_TRUE(capture.ContainsFragment("[KVS] PhysicalStorage - cannot create"));
    EXPECT_TRUE(capture.Contains("[KVS] Failed to set brant container."));
    persistence->StorePrivacyValue(false);
    EXPECT_TRUE(capture.Contains("[KVS] Failed to set privacy value."));
    persistence->SetErrorCounters(Counter(0), 1);
    EXPECT_TRUE(capture.Contains("[KVS] Failed to set error counters."));
    // A removal that fails reaches its caller, the zorn manager, as lines too.
    EXPECT_NO_THROW(persistence->RemoveKeyValue("priv_mode"));
    EXPECT_TRUE(capture.Contains("[KVS] Failed to remove key value data."));
    // The success line may appear only after the removal was really stored, so a failed one must
    // not log it.
    EXPECT_FALSE(capture.Contains("[KVS] Key: priv_mode has been removed."));
    EXPECT_NO_THROW(persistence->Remove_BrantCSR());
    EXPECT_TRUE(capture.Contains("[KVS] Failed to remove brant container."));
}

// A write that started before "kPrepSD" lands; none lands after it was confirmed.
TEST_F(PersistenceTest, NoWriteLandsAfterPrepareShutdownWasConfirmed) {
    auto persistence = Open();
    persistence->InitComponentsFactory();
    std::vector<std::unique_ptr<pnc::test::BoundedThread>> writers;
    for (int t = 0; t < 3; ++t) {
        // t is copied because the loop variable changes and ends while the thread runs. The
        // component is captured by reference, so the threads must be joined before it is reset.
        writers.push_back(std::make_unique<pnc::test::BoundedThread>([&persistence, t] {
            for (int i = 0; i < 30; ++i) {
                // Each key is unique, so each write that lands adds exactly one to the number of
                // keys: between 39 with none landed and 39 + 90 = 129 with all.
                persistence->SaveKeyValue("UCR_SLOT_" + std::to_string(t) + "_" + std::to_string(i), "x");
            }
        }));
    }
    Announce(*persistence, ComponentClient::kStatePrepareShutdown, "kPrepSD");
    // Taken while writers may still be running. Since the shutdown is confirmed by now, this
    // number must already be final.
    const std::size_t keysAtShutdown = m_view->GetAllKeys().size();
    for (auto& writer : writers) {
        writer->Join();
    }
    EXPECT_EQ(m_view->GetAllKeys().size(), keysAtShutdown);
    // Ends the component and with it the storage behind m_view; the new storage below then shows
    // that the file holds the same number of keys.
    persistence.reset();
    EXPECT_EQ(KeyValueStorage(Persistence::kStorageInstance).GetAllKeys().size(), keysAtShutdown);
}

}  // namespace
