// The real pnc-app over a token whose contract and vehicle certificate are
// valid until 2300-01-01, later than a time point's nanosecond clock reaches,
// with pnc-someip serving AuthenticTime from the start or only later.
#include <gtest/gtest.h>

#include <signal.h>

#include <botan/asn1_obj.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/JsonRequest.h"
#include "tests/crypto/CertificateFactory.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/TokenLabels.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_common::CertificateFactory;
using pnc::provisioning::PkiRole;
using pnc::provisioning::TokenLabels;
using pnc::someip_tool_test::Tool_process;

const std::string kTime = "m0=1,year=2026,month=6,day=1,hour=12,minute=0,second=0,m9=4";
const std::string kAdministration = "/PlugAndChargeCertificateAdministration/";
// The contracts reach the zorn server once authentic time is there.
const std::string kContractShown = "[ContractHandler] Contract added to zorn server: ";
// The monitor looks every 10 s while authentic time is missing.
constexpr auto kMonitorBound = 25s;

// The contract in slot 3 and the vehicle certificate (set 0) of the test PKI, each reissued with its
// subject and issuer but a key of its own and a notAfter of 2300-01-01.
void SeedFarCredentials(const pnc::provisioning::FreshToken& token) {
    const CertificateFactory certificates(token.Pki());
    const auto reissue = [&](PkiRole role, PkiRole issuer) {
        return certificates.Issue(issuer, token.Pki().Certificate(role).subject_dn(), false,
                                  CertificateFactory::Utc("200101000000Z"),
                                  Botan::X509_Time("23000101000000Z", Botan::ASN1_Tag::GENERALIZED_TIME));
    };
    const auto contract = reissue(PkiRole::Contract, PkiRole::MoSubCa2);
    token.AddCertificate(TokenLabels::ContractElement(5, 3), contract.certificate,
                         pnc::provisioning::TestPki::kContractEmaid);
    token.AddPrivateKey(TokenLabels::ContractElement(6, 3), *contract.key);
    token.SeedContract(3);
    const auto vehicle = reissue(PkiRole::Vehicle, PkiRole::OemSubCa2);
    token.AddCertificate(TokenLabels::VehicleElement(7, 0), vehicle.certificate);
    token.AddPrivateKey(TokenLabels::VehicleElement(8, 0), *vehicle.key);
}

// The one element of a resource, as its GET shows it.
nlohmann::json OnlyElement(const std::string& base, const std::string& resource) {
    const auto listing = pnc::test::JsonRequest("GET", base + kAdministration + resource).body;
    if (!listing.is_object() || !listing.contains("elements") || listing["elements"].size() != 1) {
        return listing;
    }
    const auto uri = listing["elements"][0]["uri"].get<std::string>();
    return pnc::test::JsonRequest("GET", uri.rfind("http", 0) == 0 ? uri : base + uri).body;
}

std::string Text(const nlohmann::json& element, const char* field) {
    return element.is_object() && element.contains(field) ? element[field].get<std::string>() : "";
}

// The process starts, serves both zorn servers and PlugAndChargeAuth, shows no wrong date, renews
// nothing and stops in order.
void ServeCredentialsValidUntil2300(bool timeServedAtStart) {
    pnc::provisioning::FreshToken token;
    SeedFarCredentials(token);
    pnc::test::AppFolders folders;
    std::unique_ptr<Tool_process> time;
    const auto serveTime = [&] {
        time = std::make_unique<Tool_process>(
            std::vector<std::string>{"serve", "AuthenticTime", "--value", "times", kTime});
        ASSERT_TRUE(time->WaitForLine("offered AuthenticTime 1"));
    };
    if (timeServedAtStart) {
        serveTime();
    }
    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
    EXPECT_TRUE(app.WaitForLine("CPnCAuthenticationService - Start Offering Service - OFFERING SUCCESSFULLY", 1, 1s));
    if (!timeServedAtStart) {
        serveTime();
    }
    ASSERT_TRUE(app.WaitForLine(kContractShown, 1, kMonitorBound));
    const std::string base = app.ServedBase("pnc_zorn");
    ASSERT_FALSE(base.empty());
    EXPECT_FALSE(app.ServedBase("cdn").empty());

    const auto contract = OnlyElement(base, "pncContracts");
    EXPECT_EQ(Text(contract, "contractCertificateState"), "present") << contract.dump();
    // The vehicle certificate follows authentic time on its own, not before the contracts.
    nlohmann::json vehicle;
    EXPECT_TRUE(pnc::test::Eventually(
        [&] {
            vehicle = OnlyElement(base, "pncVehicleCertificates");
            return Text(vehicle, "pncVehicleCertificateState") == "successful";
        },
        kMonitorBound))
        << vehicle.dump();
    // A validity beyond the process's time points is shown without its dates.
    for (const auto& [name, element] : {std::pair{"contract", contract}, std::pair{"vehicle", vehicle}}) {
        for (const char* field : {"startDate", "expirationDate"}) {
            EXPECT_FALSE(element.contains(field)) << name << " " << element.dump();
        }
    }
    EXPECT_EQ(app.Count("vehicleCertificateValidity = INVALID"), 0u) << "no renewal of a certificate valid for long";

    std::vector<std::string> lines;
    EXPECT_EQ(Tool_process::Run({"get", "PlugAndChargeAuth", "availabilities"}, lines), 0);
    const auto status = app.StopOnSignal(SIGTERM, 2s);
    ASSERT_TRUE(status.has_value()) << "the process did not stop in order\n" << app.StopLines();
    EXPECT_EQ(*status, 0);
}

TEST(FarDatesProcess, AuthenticTimeServedAtStart) { ServeCredentialsValidUntil2300(true); }

TEST(FarDatesProcess, AuthenticTimeArrivingLater) { ServeCredentialsValidUntil2300(false); }

}  // namespace
