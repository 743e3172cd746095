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
#include "tests/certificate_handler/ActionTest.h"
#include "tests/certificate_handler/ContractsCertificatesHandlerTest.h"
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
// reset stores its record the second time, without the contracts.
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
        m_records.erase(change);
        return true;
    }
    std::optional<std::map<std::string, std::string>> TokenChanges() override { return m_records; }
    bool StoreTokenChangeValue(const std::string&, const ara::per::KvsType&) override { return true; }

    std::function<void()> on_reset_rewrite;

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

    handler->FactoryResetData({});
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

}  // namespace
}  // namespace pnc::action_test
