#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "certificate_handler/CCHActBuilder_ContrValidateFragments.h"
#include "certificate_handler/CCHActBuilder_CreateVehicleCSR.h"
#include "tests/certificate_handler/ActionTest.h"
#include "tests/certificate_handler/ContractsCertificatesHandlerTest.h"
#include "tests/certificate_handler/FixedVin.h"
#include "tests/common/BoundedThread.h"

namespace pnc::action_test {
namespace {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;

std::unique_ptr<CCHAct_ContrValidateFragments> FragmentsAction() {
    CCHAct_ContrValidateFragments::Fragments fragments;
    fragments.fill({"fragment", std::string(32, '\x01')});
    return CCHAct_ContrValidateFragments::make()->contr_memory_idx(0).fragments_data(fragments).TakeAction();
}

using ActionSerialisationTest = ActionTest;

TEST_F(ActionSerialisationTest, AnActionStartedWhileAnotherRunsStartsItsWorkOnlyAfterTheFirstHasReturned) {
    std::promise<void> first_in_work;
    std::promise<void> release_first;
    auto released = release_first.get_future().share();
    bool held = false;
    journaling_wrapper->on_fragment = [&] {
        if (!held) {  // only the first check of the first action waits; this runs under the proxy
            held = true;
            first_in_work.set_value();
            released.wait_for(std::chrono::seconds(20));
        }
    };
    auto first_action = FragmentsAction();
    auto second_action = FragmentsAction();
    test::BoundedThread first([&] {
        first_action->Execute();
        journal.Add("first returned");
    });
    first_in_work.get_future().wait();
    std::promise<void> second_calling;
    test::BoundedThread second([&] {
        second_calling.set_value();
        second_action->Execute();
        journal.Add("second returned");
    });
    second_calling.get_future().wait();
    // Time for the second thread to reach the proxy while the first holds it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    journal.Add("first released");
    release_first.set_value();
    first.Join();
    second.Join();

    const std::vector<std::string> entries = journal.Entries();
    SCOPED_TRACE(::testing::PrintToString(entries));
    const auto position = [&](const std::string& entry, std::size_t from = 0) {
        return std::find(entries.begin() + from, entries.end(), entry) - entries.begin();
    };
    // first: connect, fragment (held), then after the release its disconnect;
    // the second connects only after that.
    const auto released_at = position("first released");
    const auto first_disconnect = position("token disconnect");
    EXPECT_EQ(position("token connect"), 0);
    EXPECT_GT(position("token connect", 1), first_disconnect) << "the second began before the first ended";
    EXPECT_GT(first_disconnect, released_at);
    EXPECT_EQ(first_action->GetErrorType(), CCHAct_ContrValidateFragments::ACT_ERROR_ONE_OF_FRAGMENTS_NOT_VALID);
    EXPECT_EQ(second_action->GetErrorType(), CCHAct_ContrValidateFragments::ACT_ERROR_ONE_OF_FRAGMENTS_NOT_VALID);
}

TEST_F(ActionSerialisationTest, TheFirstActionMakesTheDefaultVisitorWhichKeepsItsResources) {
    test::Journal other_journal;
    auto other_wrapper = std::make_shared<JournalingWrapper>(other_journal, "other");
    auto other_store = std::make_shared<store_test::Store>(other_wrapper);

    auto first = FragmentsAction();
    test::BoundedThread([&] { first->Execute(); }).Join();
    Proxy::instance().SetResourcesRef(other_wrapper, other_store);
    auto second = FragmentsAction();
    test::BoundedThread([&] { second->Execute(); }).Join();

    const auto entries = journal.Entries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "token connect"), 2);
    EXPECT_TRUE(other_journal.Entries().empty()) << "the new resources reach no visitor made before them";
}

// Token change records in memory; `on_reset_rewrite` runs when the factory
// reset stores its record the second time, without the contracts, and
// `on_reset_removal` (if set) when its record is to be removed.
class ResetRecords : public pnc_common::TokenChangeRecords {
public:
    bool StoreTokenChange(const std::string& change, const std::string& record) override {
        if (change == "factory reset" && ++m_reset_records == 2) {
            on_reset_rewrite();
        }
        m_records[change] = record;
        return true;
    }
    bool RemoveTokenChange(const std::string& change) override {
        if (change == "factory reset" && on_reset_removal) {
            on_reset_removal();
        }
        m_records.erase(change);
        return true;
    }
    std::optional<std::map<std::string, std::string>> TokenChanges() override { return m_records; }
    bool StoreTokenChangeValue(const std::string&, const ara::per::KvsType&) override { return true; }

    std::function<void()> on_reset_rewrite;
    std::function<void()> on_reset_removal;

private:
    int m_reset_records = 0;
    std::map<std::string, std::string> m_records;
};

using FactoryResetSerialisationTest = ContractsCertificatesHandlerTest;

// Until its record no longer names the contracts, a kill makes the next start
// remove whatever the contract slots hold: a contract installed after the
// revocation of all contracts and before the record's rewrite would be lost.
TEST_F(FactoryResetSerialisationTest, NoActionRunsBetweenTheContractsRevocationAndTheRecordsRewrite) {
    token.SeedContract(0);
    token.SeedVehicle(0);
    StartUpStore();
    const auto records = std::make_shared<ResetRecords>();
    Proxy::instance().SetResourcesRef(journaling_wrapper, credential_store, records);
    const auto handler = std::make_shared<Handler>(journaling_wrapper, credential_store, timer, records);
    auto other_action = FragmentsAction();
    std::unique_ptr<test::BoundedThread> other;
    records->on_reset_rewrite = [&] {
        journal.Add("contracts revoked");
        std::promise<void> calling;
        other = std::make_unique<test::BoundedThread>([&] {
            calling.set_value();
            other_action->Execute();
        });
        calling.get_future().wait();
        // Time for the other action to reach the proxy and, were it let in, to begin its work.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        journal.Add("record rewritten");
    };

    bool factoryState = false;
    handler->FactoryResetData({}, factoryState);
    ASSERT_NE(other, nullptr) << "the reset rewrote its record";
    other->Join();
    const std::vector<std::string> entries = journal.Entries();
    SCOPED_TRACE(::testing::PrintToString(entries));
    const auto revoked = std::find(entries.begin(), entries.end(), "contracts revoked");
    const auto rewritten = std::find(entries.begin(), entries.end(), "record rewritten");
    EXPECT_EQ(std::count(revoked, rewritten, "token connect"), 0) << "an action ran in between";
    EXPECT_EQ(other_action->GetErrorType(), CCHAct_ContrValidateFragments::ACT_ERROR_ONE_OF_FRAGMENTS_NOT_VALID)
        << "it ran after the rewrite";
}

// A vehicle certificate request that its timer starts while the reset runs
// must wait for the reset's end: the reset's record is no leftover to carry
// out, and a key pair made before the reset's removal of the vehicle data
// would go with it while its request stays published and stored.
TEST_F(FactoryResetSerialisationTest, AVehicleRequestStartedDuringTheResetBeginsAfterTheResetsEnd) {
    token.SeedContract(0);
    token.SeedVehicle(0);
    StartUpStore();
    const auto vin = FixedVin::Install("WPNC0000000000042");
    const auto records = std::make_shared<ResetRecords>();
    Proxy::instance().SetResourcesRef(journaling_wrapper, credential_store, records);
    const auto handler = std::make_shared<Handler>(journaling_wrapper, credential_store, timer, records);
    auto request = CCHAct_CreateVehicleCSR::make()->ActObj().TakeAction();
    std::promise<void> request_returned;
    auto returned = request_returned.get_future().share();
    std::unique_ptr<test::BoundedThread> timer_thread;
    records->on_reset_rewrite = [&] {
        timer_thread = std::make_unique<test::BoundedThread>([&] {
            request->Execute();
            journal.Add("request returned");
            request_returned.set_value();
        });
    };
    const auto reset_thread = std::this_thread::get_id();
    records->on_reset_removal = [&] {
        // The request's chance to run before the reset has ended.
        if (std::this_thread::get_id() == reset_thread) {
            returned.wait_for(std::chrono::seconds(2));
        }
    };

    bool factoryState = false;
    handler->FactoryResetData({}, factoryState);
    journal.Add("reset returned");
    ASSERT_NE(timer_thread, nullptr) << "the reset rewrote its record";
    timer_thread->Join();

    const std::vector<std::string> entries = journal.Entries();
    SCOPED_TRACE(::testing::PrintToString(entries));
    const auto position = [&](const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) - entries.begin();
    };
    EXPECT_LT(position("reset returned"), position("request returned"));
    EXPECT_FALSE(capture.Contains("Token change of factory reset was interrupted: it is complete"))
        << "the reset's own record was carried out as a leftover";
    EXPECT_EQ(request->GetErrorType(), 0);
    EXPECT_TRUE(token.Contains("5_81", Botan::PKCS11::ObjectClass::PrivateKey)) << "the request's key pair stays";
    EXPECT_TRUE(token.Contains("5_91", Botan::PKCS11::ObjectClass::PublicKey));
    EXPECT_FALSE(token.Contains("5_70", Botan::PKCS11::ObjectClass::Certificate));
}

}  // namespace
}  // namespace pnc::action_test
