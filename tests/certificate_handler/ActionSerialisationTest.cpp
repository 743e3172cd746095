#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "certificate_handler/CCHActBuilder_ContrValidateFragments.h"
#include "tests/certificate_handler/ActionTest.h"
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

}  // namespace
}  // namespace pnc::action_test
