/*
 * Sends POST requests to a running server and checks the status and message for each, to show how
 * the model screens client input. The fixture starts a fresh server and adds one element to each
 * of eight resources, keeping their paths for the table. Rows aimed at an element are updates;
 * rows aimed at a resource path are creations. After the table, two GET requests confirm that the
 * accepted updates were stored.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/zorn_model/RunningMergedServer.h"

namespace {

using pnc::test::RunningMergedServer;

// Client requests that the model checks before anything changes, as one
// table over real HTTP with curl.
class ValidationTest : public ::testing::Test {
protected:
    // Runs after m_server is constructed, so the server is already serving when the elements are
    // added.
    void SetUp() override {
        auto& zorn = m_server.Zorn();
        // The parameter is `auto` because each call passes a pointer to a different element type,
        // and Add is called with that exact type. The returned path has no host; Request() puts
        // the server's base in front of it.
        const auto add = [&zorn](auto element) {
            zorn.Add(element);
            return element->GetUri().ToString();
        };
        // Empty, so that each element gets its path from its resource and its random UUID, and the
        // paths differ from run to run.
        const ara::rest::Uri none;
        m_switch = add(ZornServer::SwitchControlObject::Make("activationState", ara::rest::Uuid::MakeV4(), none));
        m_reset = add(ZornServer::ResetObject::Make("ResetObject", ara::rest::Uuid::MakeV4(), none));
        m_contract = add(ZornServer::PncContractObject::Make("3", ara::rest::Uuid::MakeV4(), none));
        m_vehicle = add(ZornServer::PncVehicleCertificateObject::Make("vehicle", ara::rest::Uuid::MakeV4(), none));
        m_unknown = add(ZornServer::UnknownRootCaCertificateObject::Make("0", ara::rest::Uuid::MakeV4(), none));
        m_indication =
            add(ZornServer::SwitchIndicationObject::Make("availabilityState", ara::rest::Uuid::MakeV4(), none));
        m_status = add(ZornServer::PncStatusObject::Make("PncStatusObject", ara::rest::Uuid::MakeV4(), none));
        m_container = add(ZornServer::PncRootCaCertificateContainerObject::Make("c", ara::rest::Uuid::MakeV4(), none));
    }

    RunningMergedServer m_server;
    std::string m_switch, m_reset, m_contract, m_vehicle, m_unknown, m_indication, m_status, m_container;
};

TEST_F(ValidationTest, RequestsAreCheckedByTheDescription) {
    // Paths of the resources themselves, where a POST creates an element instead of updating one.
    const std::string contracts = "/PlugAndChargeCertificateAdministration/pncContracts";
    const std::string containers = "/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers";
    // The test starts no store at this address. The reference only has to be a well-formed URI to
    // be accepted, while "not a uri" and "a b" are refused because of their spaces.
    const std::string cdnObject = "http://127.0.0.1:8301/cdn/certificates/6b1f8d0e-3c55-4a1b-9d2e-0f3a4b5c6d7e";
    // One request and its expected answer. An empty `message` skips the text check; the 405 rows
    // use this too, since only their status matters.
    struct Row {
        std::string what;
        std::string path;
        std::string body;
        int status;
        std::string message;  // "" for an accepted request
    };
    // A wrong JSON type or a malformed URI gives 400 "Bad Message", and a text outside the
    // enumeration gives 400 with the range message. Missing or extra parameters give 409, and an
    // element without an update method gives 405. "id" is tolerated everywhere but never counts as
    // a parameter, so {"id":"x"} passes on a switch and fails on a reset, which needs
    // isFactoryDefault. Missing comes before extra: the contract POST with only "contractName" is
    // told about the missing reference, although contractName is not allowed there either.
    const Row rows[] = {
        {"switch: only id", m_switch, R"({"id":"x"})", 200, ""},
        {"reset: only id is no reset", m_reset, R"({"id":"x"})", 409,
         "Conflict: required parameter(s) missing: isFactoryDefault"},
        {"contract: only id", m_contract, R"({"id":"x"})", 200, ""},
        {"vehicle: only id", m_vehicle, R"({"id":"x"})", 200, ""},
        {"unknown root: only id", m_unknown, R"({"id":"x"})", 200, ""},
        {"switch: a number", m_switch, R"({"switchValue":5})", 400, "Bad Message"},
        {"switch: not a value", m_switch, R"({"switchValue":"bogus"})", 400, "Bad Request: value not in allowed range"},
        {"switch: another field", m_switch, R"({"switchValue":"activated","extra":1})", 409,
         "Conflict: not allowed parameter(s) included: extra"},
        {"switch: a name is no update field", m_switch, R"({"name":"other"})", 409,
         "Conflict: not allowed parameter(s) included: name"},
        {"switch: accepted", m_switch, R"({"switchValue":"reportAll"})", 200, ""},
        {"reset: without isFactoryDefault", m_reset, R"({"restrictionReason":"speed"})", 409,
         "Conflict: required parameter(s) missing: isFactoryDefault"},
        {"reset: isFactoryDefault a text", m_reset, R"({"isFactoryDefault":"true"})", 400, "Bad Message"},
        {"reset: accepted", m_reset, R"({"isFactoryDefault":false})", 200, ""},
        {"contract state: a number", m_contract, R"({"contractCertificateState":1})", 400, "Bad Message"},
        {"contract state: not a value", m_contract, R"({"contractCertificateState":"gone"})", 400,
         "Bad Request: value not in allowed range"},
        {"contract name: a number", m_contract, R"({"contractName":7})", 400, "Bad Message"},
        {"vehicle reference: not a URI", m_vehicle, R"({"vehicleCertificateRef":"not a uri"})", 400, "Bad Message"},
        {"vehicle reference: accepted", m_vehicle, R"({"vehicleCertificateRef":")" + cdnObject + R"("})", 200, ""},
        {"reporting state: not a value", m_unknown, R"({"reportingState":"done"})", 400,
         "Bad Request: value not in allowed range"},
        {"contracts POST: numeric reference", contracts, R"({"contractCertificateRef":5})", 400, "Bad Message"},
        {"contracts POST: no reference", contracts, R"({"contractName":"x"})", 409,
         "Conflict: required parameter(s) missing: contractCertificateRef"},
        {"contracts POST: a field the client may not write", contracts,
         R"({"name":"4","contractCertificateRef":")" + cdnObject + R"(","contractId":"DE-FAKE-EMAID"})", 409,
         "Conflict: not allowed parameter(s) included: contractId"},
        {"contracts POST: a field the creation does not take", contracts,
         R"({"contractCertificateRef":")" + cdnObject + R"(","contractName":"x"})", 409,
         "Conflict: not allowed parameter(s) included: contractName"},
        {"contracts POST: name and reference", contracts,
         R"({"id":"x","name":"4","contractCertificateRef":")" + cdnObject + R"("})", 201, ""},
        {"containers POST: no reference", containers, R"({})", 409,
         "Conflict: required parameter(s) missing: rootCertificateContainerRef"},
        {"containers POST: another field", containers,
         R"({"rootCertificateContainerRef":")" + cdnObject + R"(","rootCertificateContainerId":"C1"})", 409,
         "Conflict: not allowed parameter(s) included: rootCertificateContainerId"},
        {"containers POST: reference not a URI", containers, R"({"rootCertificateContainerRef":"a b"})", 400,
         "Bad Message"},
        {"switch indication: no update", m_indication, R"({"id":"x"})", 405, ""},
        {"status: no update", m_status, R"({"id":"x"})", 405, ""},
        {"container: no update", m_container, R"({"id":"x"})", 405, ""},
    };
    // All rows go to the same server, so accepted updates stay in force for later rows. New rows
    // that write a switch or reset value can alter what the two checks after the loop see.
    for (const auto& row : rows) {
        const auto answer = m_server.Request("POST", row.path, row.body);
        EXPECT_EQ(answer.status, row.status) << row.what;
        if (!row.message.empty()) {
            // value() falls back to "" when the answer has no "message", so a missing text shows
            // up as a failed comparison and not as an exception.
            EXPECT_EQ(answer.body.value("message", ""), row.message) << row.what;
        }
    }
    // "reportAll" comes from the last accepted switch row, so a 200 really means that the value
    // was stored.
    EXPECT_EQ(m_server.Request("GET", m_switch).body["switchValue"], "reportAll");
    // Compares with the JSON boolean false. A field that was never stored would read as null and
    // fail, so this is not satisfied by a missing value.
    EXPECT_EQ(m_server.Request("GET", m_reset).body["isFactoryDefault"], false);
}

}  // namespace
