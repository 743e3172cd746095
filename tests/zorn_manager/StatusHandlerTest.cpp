/*
 * Runs a StatusHandler against a live merged server and checks the status element it publishes,
 * both in the server's object tree and over HTTP. Each test installs the trusted time first, adds
 * the switch elements if it wants them, and only then starts the handler. The fake certificate
 * handler supplies the root identifier, which appears in the element only once trusted time is
 * there. Switch values are read through the element while the test still holds the switch itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/CommonInfoDispatcher.h"
#include "platform/log/CaptureSink.h"
#include "tests/crypto/FixedAuthenticTime.h"
#include "tests/platform/zorn/support/EventStreamReader.h"
#include "tests/zorn_manager/FakeCertificateHandler.h"
#include "tests/zorn_model/RunningMergedServer.h"
#include "zorn_manager/StatusHandler.h"
#include "zorn_manager/StatusHandlerWrapper.h"

namespace {

using pnc::pnc_common::FixedAuthenticTime;
using pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType;
using pnc::pnc_zorn::resource_handlers::StatusHandler;
using pnc::pnc_zorn::resource_handlers::StatusHandlerWrapper;

const char* const kIdentifier = "5F3A9C0B7D21E4A8";

class StatusHandlerTest : public ::testing::Test {
protected:
    // The dispatcher is a singleton that outlives the fixture, so state left in it by one test
    // would otherwise reach the next.
    void TearDown() override { pnc::pnc_common::info_dispatcher::CommonInfoDispatcher::instance().ResetForTests(); }

    // The switch elements as the general handler leaves them.
    void AddSwitches() {
        const ara::rest::Uri none;
        m_activation = ZornServer::SwitchControlObject::Make("activationState", ara::rest::Uuid::MakeV4(), none);
        m_activation->SetType("activationState");
        m_activation->SetSwitchValue("deactivatedByUser");
        // This switch gets a type but no value, and the status body is expected to leave it out.
        const auto reporting =
            ZornServer::SwitchControlObject::Make("rootCertificateReportUnknownState", ara::rest::Uuid::MakeV4(), none);
        reporting->SetType("rootCertificateReportUnknownState");
        const auto availability =
            ZornServer::SwitchIndicationObject::Make("availabilityState", ara::rest::Uuid::MakeV4(), none);
        availability->SetSwitchValue("private");
        m_server.Zorn().Add(m_activation);
        m_server.Zorn().Add(reporting);
        m_server.Zorn().Add(availability);
    }

    // The identifier and the certificate handler are set before Init(), because with trusted time
    // available the identifier must show without a further event. Callers keep the returned
    // pointer so that the handler lives while they send requests.
    std::shared_ptr<StatusHandler> StartHandler() {
        auto handler = std::make_shared<StatusHandler>(std::make_shared<StatusHandlerWrapper>(m_server.SharedMerged()));
        m_cch->subjectKeyIdentifier = kIdentifier;
        handler->SetCCHManagerHandler(m_cch);
        handler->Init();
        return handler;
    }

    // Gives null for no element, for more than one and for an element of another type, so one
    // ASSERT_NE covers all three.
    std::shared_ptr<ZornServer::PncStatusObject> Status() {
        const auto elements = m_server.Merged().GetPncStatusRef()->GetElements();
        return elements.size() == 1 ? std::dynamic_pointer_cast<ZornServer::PncStatusObject>(elements.front())
                                    : nullptr;
    }

    pnc::test::RunningMergedServer m_server;
    std::shared_ptr<pnc::test::FakeCertificateHandler> m_cch = std::make_shared<pnc::test::FakeCertificateHandler>();
    // Null until AddSwitches() ran.
    std::shared_ptr<ZornServer::SwitchControlObject> m_activation;
};

TEST_F(StatusHandlerTest, TheStatusElementShowsTheFieldsOfTheSystem) {
    const auto time = FixedAuthenticTime::Install(FixedAuthenticTime::Time{2026, 12, 14, 8, 0, 0});
    AddSwitches();
    // Created before the handler starts, so that it sees what Init() logs.
    ara::log::CaptureSink capture;
    const auto handler = StartHandler();
    ASSERT_NE(Status(), nullptr);
    const auto answer = m_server.Request("GET", Status()->GetUri().ToString());
    ASSERT_EQ(answer.status, 200);
    const auto& body = answer.body;
    EXPECT_EQ(body["name"], "PncStatusObject");
    EXPECT_EQ(body["uri"], "/PlugAndChargeCertificateAdministration/pncStatus/" + body["id"].get<std::string>());
    const std::pair<const char*, nlohmann::json> fields[] = {
        {"softwareVersionMinor", 14},
        {"softwareVersionMajor", 1},
        {"numberSupportedContractChains", 1},
        {"numberSupportedV2gRoots", 5},
        {"numberSupportedPeRootCertificates", 5},
        {"hardwareType", "trustzone"},
        {"oemRootCertificateSubjectKeyIdentifier", kIdentifier},
    };
    for (const auto& [field, value] : fields) {
        EXPECT_EQ(body[field], value) << field;
    }
    EXPECT_EQ(body["activationState"]["switchValue"], "deactivatedByUser");
    EXPECT_EQ(body["availabilityState"]["switchValue"], "private");
    EXPECT_FALSE(body.contains("rootCertificateReportUnknownState"));
    EXPECT_FALSE(capture.ContainsFragment("StatusHandler::Init() error"));

    // The switch changes after Init(), so a value copied at start would fail the second request.
    m_activation->SetSwitchValue("activated");
    EXPECT_EQ(m_server.Request("GET", Status()->GetUri().ToString()).body["activationState"]["switchValue"],
              "activated");
}

TEST_F(StatusHandlerTest, TheIdentifierComesWithTrustedTime) {
    // No trusted time: the identifier stays out although the certificate handler already has it.
    const auto time = FixedAuthenticTime::Install(std::nullopt);
    AddSwitches();
    const auto handler = StartHandler();
    ASSERT_NE(Status(), nullptr);
    EXPECT_FALSE(Status()->HasField("oemRootCertificateSubjectKeyIdentifier"));

    zorn::test::EventStreamReader subscriber("127.0.0.1", m_server.Zorn().GetAbsoluteUri().GetPort(),
                                             Status()->GetUri().ToString());
    // The snapshot shows that the subscription stands. Without this wait the change could come
    // first and be part of the snapshot, and no update would follow.
    ASSERT_TRUE(subscriber.WaitFor("snapshot", "trustzone"));
    handler->AuthentictimeMonitorUpdate(EAuthentictimeEventType::EAuthentictimeEvent_Available);
    EXPECT_EQ(Status()->GetOemRootCertificateSubjectKeyIdentifier(), kIdentifier);
    EXPECT_TRUE(subscriber.WaitFor("update", kIdentifier));

    // Losing trusted time again must not withdraw an identifier already shown.
    handler->AuthentictimeMonitorUpdate(EAuthentictimeEventType::EAuthentictimeEvent_NotAvailable);
    EXPECT_EQ(Status()->GetOemRootCertificateSubjectKeyIdentifier(), kIdentifier) << "the identifier stays";
}

TEST_F(StatusHandlerTest, WithoutSwitchIndicationsTheElementIsAddedAllTheSame) {
    // AddSwitches() is left out here, so the handler finds no availability state; it logs that and
    // still adds its element.
    const auto time = FixedAuthenticTime::Install(std::nullopt);
    ara::log::CaptureSink capture;
    const auto handler = StartHandler();
    ASSERT_NE(Status(), nullptr);
    EXPECT_FALSE(Status()->HasField("availabilityState"));
    EXPECT_TRUE(capture.Contains("[StatusHandler] StatusObj reference not set: AvailabilityState = nullptr"));
}

}  // namespace
