/*
 * Checks the event functions a field hands out, which pass one event of one message to the
 * authentication state machine when called. With no machine the call must fail through its result
 * alone and log nothing. With a machine it must move the step and log the outcome as one block.
 * Both tests compare whole texts, so a change of wording in the field or the machine shows up
 * here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "auth_service/CFieldBase.h"
#include "platform/log/CaptureSink.h"
#include "tests/auth_service/StateMachineSteps.h"

namespace {

using namespace pnc::test;
using pnc::pnc_service::pnc_auth::CFieldBase;
using Error = SMA::ESMAuthenticationProcessErrorType;

// The least a field is: the base with its event functions reachable.
class Probe_field : public CFieldBase {
public:
    explicit Probe_field(std::shared_ptr<SMA> machine) : CFieldBase(std::move(machine), nullptr) {}
    void Update() override {}
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return false; }
    bool HasNotifier() const override { return true; }
    using CFieldBase::MakeEventFunction;
};

// The function can be made without a machine; the lack of one comes out at the call, as a false
// return and a filled result.
TEST(FieldBase, EventFunctionWithoutStateMachine) {
    Probe_field field(nullptr);
    const auto sequenceError =
        field.MakeEventFunction(Event::ESMAuthEvent_sequence_error, Message::ESMAuthMsgType_vehicleCertificates);
    // The capture begins after the function is made, so it holds what the call itself logs.
    ara::log::CaptureSink capture;
    SMA::SMAProcessResult result;
    EXPECT_FALSE(sequenceError(result));
    EXPECT_EQ(result, SMA::SMAProcessResult(false, "*** CFieldBase::ProcessEvent: SM ptr is NULL!",
                                            Error::ESMAuthErr_sm_not_available));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(FieldBase, EventFunctionReportsInSevenLines) {
    auto machine = std::make_shared<SMA>(nullptr);
    Probe_field field(machine);
    // The stop event is sent as the acknowledgment message, so the machine is first put in the
    // step that expects one.
    EnterStep(*machine, Step::ESMAuthStep_expect_udpDataLinkAcknowledgments);
    const auto stop = field.MakeEventFunction(Event::ESMAuthEvent_stop_ProvideTlsRootCaCertificates,
                                              Message::ESMAuthMsgType_udpDataLinkAcknowledgments);
    ara::log::CaptureSink capture;
    SMA::SMAProcessResult result;
    EXPECT_TRUE(stop(result));
    EXPECT_EQ(machine->GetSMAuthenticationStepStatus(), Step::ESMAuthStep_waiting_any_msg);
    std::vector<std::string> report;
    for (const auto& line : capture.Lines()) {
        // Other contexts may log during the call as well; the report is the FBIT lines alone, in
        // their order.
        if (line.context == "FBIT") {
            EXPECT_EQ(line.level, ara::log::LogLevel::kInfo);
            report.push_back(line.text);
        }
    }
    // The same rule opens and closes the block: two rules, title, event, sender, description and
    // result make seven lines.
    const std::string rule(81, '.');
    EXPECT_EQ(report,
              (std::vector<std::string>{
                  rule,
                  "*** Server - CFieldBase::Field_ProcessEvent() ***",
                  "*** Server - Event type to processed = "
                  "ESMAuthenticationEventType::ESMAuthEvent_stop_ProvideTlsRootCaCertificates",
                  "*** Server - Sender of the event = "
                  "ESMAuthenticationMessageType::ESMAuthMsgType_udpDataLinkAcknowledgments",
                  "*** Server - Ev. process result description = ProcessEvent_udpDataLinkAcknowledgments::event "
                  "ESMAuthenticationEventType::ESMAuthEvent_stop_ProvideTlsRootCaCertificates - SMA set waiting "
                  "for any msg",
                  "*** Server - Ev. process result = true",
                  rule,
              }));
}

}  // namespace
