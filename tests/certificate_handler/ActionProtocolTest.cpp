/*
 * Checks how certificate actions are built, executed and logged. A builder collects the values and
 * hands over the action, Execute passes it to a visitor, and the action keeps the result and error
 * code that come back. A recording visitor stands in for the real work, so the cases can choose
 * the outcome and see whether the action was visited at all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "certificate_handler/CCHActBuilder_ContrValidateCrtProvServChain.h"
#include "certificate_handler/CCHActBuilder_ContrValidateFragments.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "platform/log/CaptureSink.h"
#include "tests/certificate_handler/RecordingVisitor.h"

namespace pnc::action_test {
namespace {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;
using Proxy = pnc_service::pnc_contr_certif::pnc_contr_certif_vis::CCHProxyActionsVisitor;
using Fragments = CCHAct_ContrValidateFragments::Fragments;

// Start of the line an executed action writes; the text for its error code follows.
const std::string kLine = "CCH ACTION: CCHAct_ContrValidateFragments error type:";

Fragments SomeFragments() {
    Fragments fragments;
    // Every slot gets the same name and the same 32 bytes, as these tests never look at the
    // content.
    fragments.fill({"fragment", std::string(32, '\x01')});
    return fragments;
}

std::unique_ptr<CCHAct_ContrValidateFragments> FragmentsAction() {
    return CCHAct_ContrValidateFragments::make()->contr_memory_idx(3).fragments_data(SomeFragments()).TakeAction();
}

// The lines of the actions and the visitors, without the builders'.
std::vector<std::string> ActionLines(const ara::log::CaptureSink& capture) {
    std::vector<std::string> lines;
    for (const auto& line : capture.Lines()) {
        // Lines from other contexts are dropped without notice, so an action or visitor that logs
        // under a new context must be added here for its lines to be compared.
        if (line.context == "AZ01" || line.context == "AV07" || line.context == "PAV1" || line.context == "DAVC") {
            lines.push_back(line.text);
        }
    }
    return lines;
}

TEST(ActionProtocol, ExecutionOnceThroughAVisitor) {
    struct Outcome {
        bool result;
        std::uint8_t code;
    };
    struct Case {
        const char* name;
        // Gets the sink as well as the visitor, so that a case can clear what its preparation
        // logged.
        std::function<Outcome(RecordingVisitor&, ara::log::CaptureSink&)> run;
        Outcome expected;
        std::vector<std::string> lines;
        std::vector<std::string> visits;
    };
    const std::vector<Case> cases = {
        {"success writes the line with the no-error text",
         [](RecordingVisitor& visitor, ara::log::CaptureSink&) {
             auto action = FragmentsAction();
             const bool result = action->Execute(visitor);
             return Outcome{result, action->GetErrorType()};
         },
         {true, 0},
         {kLine + "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_NO_ERROR"},
         {"CCHAct_ContrValidateFragments"}},
        {"a second Execute gives the first result and runs nothing",
         [](RecordingVisitor& visitor, ara::log::CaptureSink& capture) {
             auto action = FragmentsAction();
             // The first run fails with code 12. The log and visits are then emptied and the
             // visitor is switched to success, so a second real run would show up as a line, a
             // visit or a true result.
             visitor.result = false;
             visitor.code = CCHAct_ContrValidateFragments::ACT_ERROR_ONE_OF_FRAGMENTS_NOT_VALID;
             action->Execute(visitor);
             capture.Clear();
             visitor.visits.clear();
             visitor.result = true;
             const bool result = action->Execute(visitor);
             return Outcome{result, action->GetErrorType()};
         },
         {false, 12},
         {},
         {}},
        {"a code beyond the table prints unknow err",
         [](RecordingVisitor& visitor, ara::log::CaptureSink&) {
             auto action = FragmentsAction();
             visitor.result = false;
             // No text exists for 99, so the line falls back to the fixed wording while
             // GetErrorType still returns 99.
             visitor.code = 99;
             const bool result = action->Execute(visitor);
             return Outcome{result, action->GetErrorType()};
         },
         {false, 99},
         {kLine + "unknow err"},
         {"CCHAct_ContrValidateFragments"}},
        {"a setter after TakeAction changes nothing",
         [](RecordingVisitor& visitor, ara::log::CaptureSink&) {
             auto builder = CCHAct_ContrValidateFragments::make();
             builder->contr_memory_idx(3).fragments_data(SomeFragments());
             auto action = builder->TakeAction();
             // The action has already left the builder, so these values cannot reach it; the
             // second TakeAction gives null, as there is nothing left to hand over.
             builder->contr_memory_idx(10).fragments_data(Fragments{});
             EXPECT_EQ(builder->TakeAction(), nullptr);
             const bool result = action->Execute(visitor);
             return Outcome{result, action->GetErrorType()};
         },
         {true, 0},
         {kLine + "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_NO_ERROR"},
         {"CCHAct_ContrValidateFragments"}},
        {"before the proxy has its resources: not run, code 1, only the proxy's line",
         [](RecordingVisitor&, ara::log::CaptureSink&) {
             // The proxy is a single shared instance, so its resources are cleared here in case
             // something earlier in the process had set them.
             Proxy::instance().ResetResources();
             auto action = CCHAct_ContrValidateCrtProvServChain::make()
                               ->contr_memory_idx(0)
                               .sa_provisioning_crt_chain(std::vector<std::string>{"certificate"})
                               .TakeAction();
             // Without an argument the action goes to the proxy and not to the recording visitor,
             // which is why no visit is expected.
             const bool result = action->Execute();
             return Outcome{result, action->GetErrorType()};
         },
         {false, 1},
         {"CCHProxyActionsVisitor::ExecuteActionT FAILED"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ara::log::CaptureSink capture;
        RecordingVisitor visitor;
        const Outcome outcome = c.run(visitor, capture);
        EXPECT_EQ(outcome.result, c.expected.result);
        EXPECT_EQ(outcome.code, c.expected.code);
        // Compares the whole list, so an extra or repeated line fails the case as much as a
        // missing one.
        EXPECT_EQ(ActionLines(capture), c.lines);
        EXPECT_EQ(visitor.visits, c.visits);
    }
}

// The byte form sets c first, then the text form puts a and b in front of it in their own order,
// which gives a, b, c. Calling the two setters therefore joins their elements, and the later call
// does not replace the earlier one.
TEST(ActionProtocol, ChainTextsGoAheadOfTheElementsAlreadySet) {
    auto builder = CCHAct_ContrValidateCrtProvServChain::make();
    builder->contr_memory_idx(0)
        .sa_provisioning_crt_chain(ByteStringList{{'c'}})
        .sa_provisioning_crt_chain(std::vector<std::string>{"a", "b"});
    auto action = builder->TakeAction();
    EXPECT_EQ(action->GetProvisioningChain(), (ByteStringList{{'a'}, {'b'}, {'c'}}));
}

}  // namespace
}  // namespace pnc::action_test
