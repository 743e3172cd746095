// The vehicle certificate road as the process runs it (ContractRoad): the
// container published at start-up, fetched from "cdn" as the backend does,
// answered by the OpenSSL backend stand-in of the README, installed, shown
// and deleted again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "tests/certificate_handler/VehicleCertificateBackend.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/CurlRequest.h"
#include "tests/zorn_manager/ContractRoad.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// "notBefore=Dec 14 13:05:00 2026 GMT" as a zorn date-time in UTC.
std::string ZornDateOfOpenssl(const std::string& line) {
    std::tm calendar{};
    ::strptime(line.substr(line.find('=') + 1).c_str(), "%b %d %H:%M:%S %Y GMT", &calendar);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000+00:00", &calendar);
    return text;
}

class VehicleCertificateRoadTest : public ContractRoad {
protected:
    void SetUp() override {
        const std::string ecuId = (data.Path() / "morva_string.bin").string();
        std::ofstream(ecuId, std::ios::binary) << "ECU-4711";
        ::setenv("PNC_ECU_ID_FILE", ecuId.c_str(), 1);
        Start();
    }
    void TearDown() override { ::unsetenv("PNC_ECU_ID_FILE"); }

    std::string ElementPath() const {
        return merged->GetVehicleCertsContainer()->GetPncVehicleCertificateObjects().front()->GetUri().ToString();
    }
    nlohmann::json Element() const { return Request("GET", ElementPath()).body; }
    // The location of the CSR container that the element names; empty without one.
    std::string RequestReference() const { return ReferenceIn(Element()); }
    // The location of the CSR container once the element shows "csrPending";
    // empty before. A new request names its container a moment before it
    // shows the state, so that a client that reads "csrPending" finds it.
    std::string NewRequestReference() const {
        const auto element = Element();
        return element["pncVehicleCertificateState"] == "csrPending" ? ReferenceIn(element) : "";
    }
    static std::string ReferenceIn(const nlohmann::json& element) {
        return element.value("vehicleCertificateSigningRequestRef", nlohmann::json::object()).value("uri", "");
    }
    // The locations of every object the store holds.
    std::vector<std::string> StoredLocations() const {
        const auto certificates = cdn->GetCertificatesResource();
        std::vector<std::string> locations;
        for (const auto& object : certificates->GetElements()) {
            locations.push_back(certificates->LocationOf(*object));
        }
        return locations;
    }
    // The bytes of a store object, fetched as the backend fetches them.
    std::string Download(const std::string& uri) const {
        return CurlRequest("GET", uri, {"Accept: application/x-pnc"}).body;
    }
    // The status as the key-value file holds it.
    nlohmann::json StoredStatus() const {
        std::ifstream in(data.Path() / "Key_Value_Port.json");
        const auto store = nlohmann::json::parse(in, nullptr, false);
        return store.is_discarded() ? nlohmann::json() : store["entries"].value("pncVehCertifStatus", nlohmann::json());
    }
    // The backend's answer to the container: the chain it issues for the
    // container's request, uploaded and posted with "available".
    int Answer(const std::string& container) const {
        const std::string location = Upload(backend.IssueChain(backend.RequestOf(container)));
        return Request("POST", ElementPath(),
                       nlohmann::json{{"pncVehicleCertificateState", "available"}, {"vehicleCertificateRef", location}}
                           .dump())
            .status;
    }

    action_test::VehicleCertificateBackend backend{openssl, token.Pki()};
};

TEST_F(VehicleCertificateRoadTest, FromTheRequestToTheInstalledCertificateAndItsDeletion) {
    auto element = Element();
    ASSERT_EQ(element["pncVehicleCertificateState"], "csrPending") << element.dump();
    const std::string container = Download(element["vehicleCertificateSigningRequestRef"]["uri"]);
    const Bytes request = backend.RequestOf(container);
    openssl.Write("request.der", request);
    ASSERT_EQ(openssl.Run("req -inform DER -in request.der -verify -noout").exit_code, 0);

    const std::string location = Upload(backend.IssueChain(request));
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const auto answer = Request("POST", ElementPath(),
                                nlohmann::json{{"pncVehicleCertificateState", "available"},
                                               {"vehicleCertificateRef", location}}
                                    .dump());
    ::unsetenv("TZ");
    ::tzset();
    ASSERT_EQ(answer.status, 200);
    element = Element();
    EXPECT_EQ(element["pncVehicleCertificateState"], "successful") << element.dump();
    EXPECT_EQ(StoredStatus(), (nlohmann::json{{"type", "u8"}, {"value", 2}}));
    EXPECT_EQ(Noted("event"), std::vector<std::string>{"event 1"});
    EXPECT_TRUE(KeySignsFor("5_81", backend.IssuedDer())) << "the token's vehicle key is the request's";

    openssl.Write("issued.der", backend.IssuedDer());
    const auto dates = openssl.Run("x509 -inform DER -in issued.der -noout -startdate -enddate -serial").output;
    const auto line = [&dates](const std::string& name) {
        const auto start = dates.find(name + "=");
        return dates.substr(start, dates.find('\n', start) - start);
    };
    EXPECT_EQ(element["startDate"], ZornDateOfOpenssl(line("notBefore")));
    EXPECT_EQ(element["expirationDate"], ZornDateOfOpenssl(line("notAfter")));
    const std::string serial = line("serial");
    EXPECT_EQ(element["vehicleCertificateId"], std::to_string(std::stoul(serial.substr(serial.find('=') + 1), nullptr, 16)));
    EXPECT_FALSE(element.contains("vehicleCertificateSigningRequestRef"));

    ASSERT_EQ(Request("POST", ElementPath(), R"({"pncVehicleCertificateState":"delete"})").status, 200);
    element = Element();
    EXPECT_EQ(element["pncVehicleCertificateState"], "notAvailable");
    EXPECT_FALSE(element.contains("vehicleCertificateId"));
    EXPECT_EQ(StoredStatus(), (nlohmann::json{{"type", "u8"}, {"value", 1}}));
    EXPECT_EQ(Noted("event"), (std::vector<std::string>{"event 1", "event 4"}));
    EXPECT_FALSE(cch->TEEExist_InstalledVehicleData());
}

// A factory reset while a CSR container is pending (the handler's answer
// wait shortened to 1 s), and what follows it.
struct ResetCase {
    const char* name;
    bool authenticTime;  // at the reset
    enum Then { kNothing, kTimeReturns, kRestart } then;
};

class VehicleCertificateResetTest : public VehicleCertificateRoadTest, public testing::WithParamInterface<ResetCase> {
protected:
    void SetUp() override {
        vehiclePeriods.createVehicleCertif = 1s;
        VehicleCertificateRoadTest::SetUp();
    }
};

TEST_P(VehicleCertificateResetTest, StartsTheRoadAgainAsAtAFirstStart) {
    const ResetCase& c = GetParam();
    const auto before = Element();
    ASSERT_EQ(before["pncVehicleCertificateState"], "csrPending") << before.dump();
    const std::string staleReference = before["vehicleCertificateSigningRequestRef"]["uri"];
    const std::string staleContainer = Download(staleReference);
    if (!c.authenticTime) {
        SetAuthenticTime(std::nullopt);
        vehicleHandler->AuthentictimeMonitorUpdate(
            pnc_service::authentictime_monitor::EAuthentictimeEventType::EAuthentictimeEvent_NotAvailable);
    }

    const auto answer = Request("POST", ResetPath(), R"({"isFactoryDefault":true})");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["isFactoryDefault"], true) << "a pending request is no vehicle data";
    EXPECT_EQ(CurlRequest("GET", staleReference, {"Accept: application/x-pnc"}).status, 404)
        << "the stale container is no longer served";
    if (!c.authenticTime) {
        const auto reset = journal->Entries().size();
        const auto element = Element();
        EXPECT_EQ(element["pncVehicleCertificateState"], "notAvailable") << element.dump();
        EXPECT_FALSE(element.contains("vehicleCertificateSigningRequestRef"));
        EXPECT_EQ(StoredValue("csr"), "");
        EXPECT_EQ(StoredStatus(), (nlohmann::json{{"type", "u8"}, {"value", 0}}));
        std::this_thread::sleep_for(1500ms);
        for (const auto& entry : journal->EntriesSince(reset)) {
            EXPECT_EQ(entry.rfind("diag SetFailure", 0), std::string::npos) << "a cause for what the reset removed";
        }
        SetAuthenticTime(kInsideValidity);
        if (c.then == ResetCase::kTimeReturns) {
            vehicleHandler->AuthentictimeMonitorUpdate(
                pnc_service::authentictime_monitor::EAuthentictimeEventType::EAuthentictimeEvent_Available);
        } else {
            Restart();
        }
    }

    // A new request, of a key pair of its own, which the backend can answer.
    auto element = Element();
    ASSERT_EQ(element["pncVehicleCertificateState"], "csrPending") << element.dump();
    const std::string container = Download(element["vehicleCertificateSigningRequestRef"]["uri"]);
    EXPECT_EQ(StoredValue("csr"), container);
    ASSERT_NE(backend.RequestOf(container), backend.RequestOf(staleContainer));
    ASSERT_EQ(Answer(container), 200);
    element = Element();
    EXPECT_EQ(element["pncVehicleCertificateState"], "successful") << element.dump();
    EXPECT_TRUE(KeySignsFor("5_81", backend.IssuedDer()));
}

INSTANTIATE_TEST_SUITE_P(
    Reset, VehicleCertificateResetTest,
    testing::Values(ResetCase{"AuthenticTime", true, ResetCase::kNothing},
                    ResetCase{"NoAuthenticTimeUntilItReturns", false, ResetCase::kTimeReturns},
                    ResetCase{"NoAuthenticTimeUntilARestart", false, ResetCase::kRestart}),
    [](const testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

// What leaves the store holding a new CSR container: a factory reset, a
// client's "deleteRequestNew" and the retry after a backend's failure value
// (its idle wait shortened), before or after an installation. The store then
// holds that container alone, which the element names, and nothing on the
// way is an error: every object the road removes is removed once.
struct StoreCase {
    const char* name;
    bool installed;  // the certificate is installed first
    enum Step { kReset, kDeleteRequestNew, kBackendFailure } step;
};

class VehicleCertificateStoreTest : public VehicleCertificateRoadTest, public testing::WithParamInterface<StoreCase> {
protected:
    void SetUp() override {
        vehiclePeriods.idleCreateVehicleCertif = 100ms;
        VehicleCertificateRoadTest::SetUp();
    }
};

TEST_P(VehicleCertificateStoreTest, HoldsOnlyTheNewContainerAndLogsNoError) {
    const StoreCase& c = GetParam();
    ara::log::CaptureSink log;
    const std::string first = RequestReference();
    ASSERT_EQ(StoredLocations(), std::vector<std::string>{first});
    if (c.installed) {
        ASSERT_EQ(Answer(Download(first)), 200);
        ASSERT_EQ(Element()["pncVehicleCertificateState"], "successful");
        EXPECT_TRUE(StoredLocations().empty()) << "the installation consumed the container and the chain";
    }
    const char* const bodies[] = {R"({"isFactoryDefault":true})", R"({"pncVehicleCertificateState":"deleteRequestNew"})",
                                  R"({"pncVehicleCertificateState":"failedInvalidReq"})"};
    ASSERT_EQ(Request("POST", c.step == StoreCase::kReset ? ResetPath() : ElementPath(), bodies[c.step]).status, 200);

    std::string named;
    ASSERT_TRUE(Eventually([&] {
        named = NewRequestReference();
        return !named.empty() && named != first;
    }, 20s)) << Element().dump();
    EXPECT_EQ(StoredLocations(), std::vector<std::string>{named});
    for (const auto& line : log.Lines()) {
        // The fixture gives the info dispatcher no vehicle identification
        // number, whose absence it reports at every request.
        if (line.context != "CIFD") {
            EXPECT_NE(line.level, ara::log::LogLevel::kError) << line.context << " " << line.text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Store, VehicleCertificateStoreTest,
    testing::Values(StoreCase{"ResetWhilePending", false, StoreCase::kReset},
                    StoreCase{"ResetAfterTheInstallation", true, StoreCase::kReset},
                    StoreCase{"DeleteRequestNewAfterTheInstallation", true, StoreCase::kDeleteRequestNew},
                    StoreCase{"RetryAfterABackendFailure", false, StoreCase::kBackendFailure}),
    [](const testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// Client uploads that no element consumes fill the store to its limits
// (four objects here): a request the process makes then is stored and
// published all the same, and the element names where the backend fetches it.
class VehicleCertificateFullStoreTest : public VehicleCertificateRoadTest {
protected:
    void SetUp() override {
        etc.Write("cdn_conf.json", R"({"port":0,"maxStoredObjects":4})");
        vehiclePeriods.keyPairInstallationDelay = 100ms;
        VehicleCertificateRoadTest::SetUp();
    }
};

TEST_F(VehicleCertificateFullStoreTest, ARequestNewIsPublishedOverAStoreFullOfClientUploads) {
    ASSERT_EQ(Answer(Download(RequestReference())), 200);
    ASSERT_EQ(Element()["pncVehicleCertificateState"], "successful");
    std::string store;
    manager->GetCDNAbsolutePath(store);
    std::size_t uploads = 0;
    while (CurlRequest("POST", store + "cdn/certificates", {"Content-Type: application/x-pnc"}, "stray").status == 201) {
        ASSERT_LT(++uploads, 10u) << "the store takes more than its limit";
    }
    ASSERT_EQ(uploads, 4u);

    ASSERT_EQ(Request("POST", ElementPath(), R"({"pncVehicleCertificateState":"requestNew"})").status, 200);
    std::string named;
    ASSERT_TRUE(Eventually([&] {
        named = NewRequestReference();
        return !named.empty();
    }, 20s)) << Element().dump();
    const std::string container = Download(named);
    EXPECT_EQ(container, StoredValue("csr")) << named;
    EXPECT_FALSE(backend.RequestOf(container).empty());
}

}  // namespace
}  // namespace pnc::test
