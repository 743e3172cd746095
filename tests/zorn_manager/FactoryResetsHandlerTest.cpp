/*
 * Checks the real factory reset handler through a served resets resource, with a fake certificate
 * handler in place of the token and a real persistence. A test first arranges what the fake and
 * the store hold, then calls StartHandler, because the handler takes its first state from them.
 * After that it reads the reset element directly or sends requests over HTTP. What the handler
 * asked for is read back from the fake, which counts the resets and keeps the values passed with
 * them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Persistence.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/CurlRequest.h"
#include "tests/common/Journal.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/zorn_manager/FakeCertificateHandler.h"
#include "tests/zorn_manager/ServerManager.h"
#include "tests/zorn_model/RunningMergedServer.h"
#include "zorn_manager/FactoryResetsHandler.h"

namespace {

using pnc::pnc_service::pnc_service_persistence::Persistence;
using pnc::pnc_zorn::resource_handlers::FactoryResetsHandler;

class FactoryResetsHandlerTest : public ::testing::Test {
protected:
    // The handler is left out here on purpose of the tests' order: each test can prepare the store
    // and the fake before it calls StartHandler.
    void SetUp() override { m_persistence->InitComponentsFactory(); }

    // Makes a new handler and gives it all its references before Init, which adds the reset
    // element that Reset() looks for.
    void StartHandler() {
        m_handler = std::make_shared<FactoryResetsHandler>();
        m_handler->SetCCHInterface(m_cch);
        m_handler->SetPersistence(m_persistence);
        m_handler->SetManager(m_manager);
        m_handler->SetZornRefs(m_server.Merged().GetFactoryResetsResource());
        m_handler->Init();
    }

    // Gives null unless the resource holds exactly one element and it is a ResetObject. Before
    // StartHandler there is none, so a test may use the result only after that call.
    std::shared_ptr<ZornServer::ResetObject> Reset() {
        const auto elements = m_server.Merged().GetFactoryResetsResource()->GetElements();
        return elements.size() == 1 ? std::dynamic_pointer_cast<ZornServer::ResetObject>(elements.front()) : nullptr;
    }

    // The contract elements "0", "4" and "x" and a vehicle element, as their
    // handlers would add them.
    void AddCredentialElements() {
        const ara::rest::Uri none;
        for (const char* name : {"0", "4", "x"}) {
            const auto contract = ZornServer::PncContractObject::Make(name, ara::rest::Uuid::MakeV4(), none);
            contract->SetContractCertificateState("present");
            m_server.Zorn().Add(contract);
        }
        // Kept in m_vehicle as well as in the model, so a test can still read the element's fields
        // after a request.
        m_vehicle = ZornServer::PncVehicleCertificateObject::Make("vehicle", ara::rest::Uuid::MakeV4(), none);
        m_vehicle->SetPncVehicleCertificateState("successful");
        m_vehicle->SetVehicleCertificateId("1234");
        m_vehicle->SetStartDate(zorn::format::DateTime(2026, 1, 1, 0, 0, 0, 0, "+00:00"));
        m_vehicle->SetExpirationDate(zorn::format::DateTime(2028, 1, 1, 0, 0, 0, 0, "+00:00"));
        m_server.Zorn().Add(m_vehicle);
    }

    std::vector<std::string> ContractNames() {
        std::vector<std::string> names;
        for (const auto& element : m_server.Merged().GetContractsContainer()->GetElements()) {
            names.push_back(element->GetName());
        }
        return names;
    }

    pnc::test::TemporaryDataDir m_data;
    std::shared_ptr<Persistence> m_persistence = std::make_shared<Persistence>();
    pnc::test::RunningMergedServer m_server;
    // Its public fields are both input and result: contractSlots and vehicleData say what is
    // installed, factoryResets and resetValues what the handler asked for.
    std::shared_ptr<pnc::test::FakeCertificateHandler> m_cch = std::make_shared<pnc::test::FakeCertificateHandler>();
    std::shared_ptr<pnc::test::Journal> m_journal = std::make_shared<pnc::test::Journal>();
    std::shared_ptr<pnc::test::ServerManager> m_manager =
        std::make_shared<pnc::test::ServerManager>(m_server.Merged().GetZorn(), m_journal);
    // Null until StartHandler has run.
    std::shared_ptr<FactoryResetsHandler> m_handler;
    // Null until AddCredentialElements has run.
    std::shared_ptr<ZornServer::PncVehicleCertificateObject> m_vehicle;
};

// The fake is left as made and the store is new, so there is neither a credential nor a reset time
// to show.
TEST_F(FactoryResetsHandlerTest, FirstStartShowsTheFactoryState) {
    StartHandler();
    const auto reset = Reset();
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->GetName(), "PlugAndChargeCertificateAdministration");
    EXPECT_EQ(reset->GetCategory(), "eCharging");
    // The element's getter gives the state as text, while the REST body carries a JSON boolean.
    EXPECT_EQ(reset->GetIsFactoryDefault(), "true");
    EXPECT_FALSE(reset->HasField("lastReset"));
    EXPECT_FALSE(reset->HasField("restrictionReason"));
    // The path ends in the element's UUID, which is why the tests ask the element for its URI and
    // do not write it out.
    EXPECT_EQ(reset->GetUri().ToString(), "/FactoryReset/resets/" + reset->GetUuid().ToString());
}

TEST_F(FactoryResetsHandlerTest, AStoredResetTimeAndInstalledCredentialsShowFromTheStart) {
    zorn::format::DateTime stored(2026, 3, 4, 5, 6, 7, 0, "+00:00");
    // Must come before StartHandler, since the handler shows the stored time from its start.
    m_persistence->StoreLastFactoryReset(stored);
    // Vehicle data alone, with no contract, is enough to make the state "false".
    m_cch->vehicleData = true;
    StartHandler();
    EXPECT_EQ(Reset()->GetLastReset(), "2026-03-04T05:06:07.000+00:00");
    EXPECT_EQ(Reset()->GetIsFactoryDefault(), "false");
    // The stored time is set first, so that the answer names it before the
    // state, also after a reset of this run, as the README says of a process
    // that has restarted since a reset (a first reset names it after).
    const std::string stored_first =
        pnc::test::CurlRequest("GET", m_server.Base() + Reset()->GetUri().ToString(), {}).body;
    // The raw body is compared because the order of members is the point here. If lastReset were
    // missing, find would give npos, the largest value, and the check would fail.
    EXPECT_LT(stored_first.find("\"lastReset\""), stored_first.find("\"isFactoryDefault\"")) << stored_first;
    const std::string reset_now = pnc::test::CurlRequest("POST", m_server.Base() + Reset()->GetUri().ToString(),
                                                         {"Content-Type: application/json"},
                                                         R"({"isFactoryDefault":true})")
                                      .body;
    // The reset writes a new time into a field that is already there, so its place before the
    // state does not change.
    EXPECT_LT(reset_now.find("\"lastReset\""), reset_now.find("\"isFactoryDefault\"")) << reset_now;
}

TEST_F(FactoryResetsHandlerTest, AFalseRequestRunsNoReset) {
    // One installed contract, so that a reset run by mistake would have something to revoke.
    m_cch->contractSlots = {0};
    StartHandler();
    AddCredentialElements();
    ara::log::CaptureSink capture;
    // A request for false is a valid one and gets 200, but it must neither reach the certificate
    // handler nor remove an element.
    const auto answer = m_server.Request("POST", Reset()->GetUri().ToString(), R"({"isFactoryDefault":false})");
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(capture.Contains("[FacR] fact_def field from payload is false."));
    EXPECT_EQ(m_cch->factoryResets, 0);
    EXPECT_EQ(ContractNames().size(), 3u);
    // A body without isFactoryDefault is refused with 409, unlike the false request above, and the
    // count after it shows that it ran no reset either.
    EXPECT_EQ(m_server.Request("POST", Reset()->GetUri().ToString(), R"({"restrictionReason":"speed"})").status, 409);
    EXPECT_EQ(m_cch->factoryResets, 0);
}

TEST_F(FactoryResetsHandlerTest, AResetHandsTheStoreItLeavesToTheCertificateHandler) {
    // The reset's record carries these, so that a reset completed at the next
    // start leaves the store as one that ran through.
    m_cch->contractSlots = {0};
    StartHandler();
    const auto answer = m_server.Request("POST", Reset()->GetUri().ToString(), R"({"isFactoryDefault":true})");
    ASSERT_EQ(answer.status, 200);
    // The time in the answer is the reference for the check below: the certificate handler must
    // have been given the same text, not a second reading of the clock.
    const std::string lastReset = answer.body.value("lastReset", "");
    using ara::per::KvsType;
    // The whole map is compared, so a missing, extra or differently typed value fails. The status
    // is therefore written as std::uint8_t and not as a plain 0, and "csr" is a default-made
    // KvsType, not an empty string.
    EXPECT_EQ(m_cch->resetValues, (pnc::pnc_common::TokenChangeRecords::Values{
                                      {"fct_rst", KvsType(lastReset)},
                                      {"pncVehCertifStatus", KvsType(std::uint8_t{0})},
                                      {"csr", KvsType()}}));
}

}  // namespace
