// A client's factory reset end to end: the real contract certificate handler
// over a fresh SoftHSM2 token with contracts in slots 0 and 4 and vehicle
// data, the real persistence, the factory reset handler on a served resets
// resource.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/Persistence.h"
#include "tests/certificate_handler/ContractsCertificatesHandlerTest.h"
#include "tests/common/Journal.h"
#include "tests/common/ReadFile.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/zorn_manager/ServerManager.h"
#include "tests/zorn_model/RunningMergedServer.h"
#include "tools/pnc-provision/TokenLabels.h"
#include "zorn_manager/FactoryResetsHandler.h"

namespace pnc::action_test {
namespace {

using pnc::pnc_service::pnc_service_persistence::Persistence;
using pnc::pnc_zorn::resource_handlers::FactoryResetsHandler;

// Seconds between the date-time's text and now, the text read as UTC.
long long SecondsFromNow(const std::string& text) {
    // Only the calendar fields are read, not the offset in the text, so the result holds just for
    // texts ending in +00:00; the caller checks that first.
    const auto value = zorn::format::DateTime::FromString(text);
    std::tm calendar{};
    // std::tm counts years from 1900 and months from 0, so March 2026 becomes 126 and 2.
    calendar.tm_year = value.GetYear() - 1900;
    calendar.tm_mon = value.GetMonth() - 1;
    calendar.tm_mday = value.GetDay();
    calendar.tm_hour = value.GetHour();
    calendar.tm_min = value.GetMinute();
    calendar.tm_sec = value.GetSecond();
    // timegm reads the fields as UTC whatever TZ says, where mktime would use the local zone. The
    // absolute value lets the time lie on either side of now.
    return std::llabs(static_cast<long long>(::timegm(&calendar) - std::time(nullptr)));
}

// Fixture in which the token, the store and the served elements all hold credentials, so a test
// can check that a reset clears the three together or leaves them.
class FactoryResetRoadTest : public ContractsCertificatesHandlerTest {
protected:
    void SetUp() override {
        // The token is filled before StartUpStore and before the handler's Init, so both start on
        // a token that already has credentials.
        token.SeedContract(0);
        token.SeedContract(4);
        token.SeedVehicle(0);
        StartUpStore();
        m_persistence->InitComponentsFactory();
        m_handler->SetCCHInterface(MakeHandler());
        m_handler->SetPersistence(m_persistence);
        m_handler->SetManager(m_manager);
        m_handler->SetZornRefs(m_server.Merged().GetFactoryResetsResource());
        // Init comes last, after each reference the handler works with has been set.
        m_handler->Init();
        // The handlers of the contracts and the vehicle certificate are not
        // part of this build: the test adds their elements itself.
        for (const char* slot : {"0", "4", "x"}) {
            // "0" and "4" match the seeded contracts, while "x" stands for an element with no
            // credential behind it.
            const auto contract =
                ZornServer::PncContractObject::Make(slot, ara::rest::Uuid::MakeV4(), ara::rest::Uri());
            contract->SetContractCertificateState("present");
            m_server.Zorn().Add(contract);
        }
        m_vehicle =
            ZornServer::PncVehicleCertificateObject::Make("vehicle", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
        m_vehicle->SetPncVehicleCertificateState("successful");
        // The id and the start date are set so that the test can see a reset take them away.
        m_vehicle->SetVehicleCertificateId("1234");
        m_vehicle->SetStartDate(zorn::format::DateTime(2026, 1, 1, 0, 0, 0, 0, "+00:00"));
        m_server.Zorn().Add(m_vehicle);
    }

    // Looked up on each call, since the path is only known once Init has added the reset element;
    // front() needs that element to exist.
    std::string ResetPath() {
        return m_server.Merged().GetFactoryResetsResource()->GetElements().front()->GetUri().ToString();
    }
    std::vector<std::string> ContractNames() {
        std::vector<std::string> names;
        for (const auto& element : m_server.Merged().GetContractsContainer()->GetElements()) {
            names.push_back(element->GetName());
        }
        return names;
    }
    std::string StoreText() const { return test::ReadFile(m_data.Path() / "Key_Value_Port.json"); }

    pnc::test::TemporaryDataDir m_data;
    std::shared_ptr<Persistence> m_persistence = std::make_shared<Persistence>();
    pnc::test::RunningMergedServer m_server;
    std::shared_ptr<pnc::test::Journal> m_journal = std::make_shared<pnc::test::Journal>();
    // Takes the server's model and the journal, so both must be declared above it.
    std::shared_ptr<pnc::test::ServerManager> m_manager =
        std::make_shared<pnc::test::ServerManager>(m_server.Merged().GetZorn(), m_journal);
    std::shared_ptr<FactoryResetsHandler> m_handler = std::make_shared<FactoryResetsHandler>();
    std::shared_ptr<ZornServer::PncVehicleCertificateObject> m_vehicle;
};

// Berlin is one or two hours ahead of UTC, so a local time labelled +00:00 would be 3600 or 7200
// seconds off, far beyond the 5 allowed below.
TEST_F(FactoryResetRoadTest, AResetRevokesEverythingAndRecordsItsTimeInUtc) {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    EXPECT_EQ(m_server.Request("GET", ResetPath()).body["isFactoryDefault"], false);
    const auto answer = m_server.Request("POST", ResetPath(), R"({"isFactoryDefault":true})");
    ::unsetenv("TZ");
    ::tzset();
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["isFactoryDefault"], true);
    const std::string lastReset = answer.body.value("lastReset", "");
    // 19 characters of date and time, 4 of ".000" and 6 of "+00:00" make 29. An absent member
    // gives "" and stops the test here, before substr could throw.
    ASSERT_EQ(lastReset.size(), 29u) << lastReset;
    EXPECT_EQ(lastReset.substr(19), ".000+00:00");
    EXPECT_LE(SecondsFromNow(lastReset), 5) << lastReset;
    EXPECT_NE(StoreText().find("\"fct_rst\""), std::string::npos);
    // The store must hold the very text the client was given.
    EXPECT_NE(StoreText().find(lastReset), std::string::npos);

    // A reset that succeeds removes all three elements, also "x".
    EXPECT_TRUE(ContractNames().empty());
    EXPECT_EQ(m_vehicle->GetPncVehicleCertificateState(), "notAvailable");
    EXPECT_FALSE(m_vehicle->HasField("startDate"));
    EXPECT_FALSE(m_vehicle->HasField("vehicleCertificateId"));
    // Asks the token itself, since the elements could vanish while the certificates stayed.
    for (const int slot : {0, 4}) {
        EXPECT_FALSE(token.Contains(provisioning::TokenLabels::ContractElement(5, slot),
                                    Botan::PKCS11::ObjectClass::Certificate))
            << slot;
    }
    EXPECT_EQ(m_server.Request("GET", ResetPath()).body["lastReset"], lastReset);
    EXPECT_EQ(m_journal->Count("reset vehicle road"), 1u);
}

// The PIN is spoilt only after SetUp, so the handler starts normally and the reset is what fails.
TEST_F(FactoryResetRoadTest, AFailedRevocationLeavesTheElements) {
    UseWrongPin();
    const auto answer = m_server.Request("POST", ResetPath(), R"({"isFactoryDefault":true})");
    // A failed reset is still answered with 200; the client learns of it from isFactoryDefault
    // staying false and lastReset being absent.
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["isFactoryDefault"], false);
    EXPECT_FALSE(answer.body.contains("lastReset"));
    EXPECT_EQ(ContractNames(), (std::vector<std::string>{"0", "4"})) << "\"x\" names no slot";
    EXPECT_EQ(m_vehicle->GetPncVehicleCertificateState(), "successful");
    // No reset time may be stored, or a later start would show a reset that did not happen.
    EXPECT_EQ(StoreText().find("fct_rst"), std::string::npos);
    EXPECT_EQ(m_journal->Count("reset vehicle road"), 0u) << "the vehicle data are still there";
}

}  // namespace
}  // namespace pnc::action_test
