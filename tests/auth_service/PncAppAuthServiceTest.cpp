// The real pnc-app on a fresh data folder and a token seeded with the vehicle
// credentials, with pnc-someip playing AuthenticTime and the charging
// communication adapter beside it, and the charging side's requests made with
// pnc-someip as well.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "generated/plugandchargetreladapter/PlugAndChargeTrelAdapter.h"
#include "platform/com/serialization/Deserializer.h"
#include "tests/auth_service/AuthServiceHarness.h"
#include "tests/auth_service/PushCounter.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/crypto/OpensslCli.h"
#include "tests/platform/com/Bytes.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::someip_tool_test::Tool_process;
using pnc::test_service::Hex;
using pnc::test_service::ToHex;
using Bytes = std::vector<std::uint8_t>;

// Each name is read once through the tool, whose reply line begins with the name and the element
// number, as in "availabilities[0] ".
const char* const kFields[] = {"availabilities",
                               "contractCertificates",
                               "moSub1CaCertificates",
                               "moSub2CaCertificates",
                               "reportUnknownRootCertificates",
                               "signChallenges",
                               "tlsRootCaCertificateInformations",
                               "tlsRootCaCertificates",
                               "udpDataLinkAcknowledgments",
                               "vehicleCertificates"};

// ToHex puts spaces between the bytes, while the tool takes and prints them in one run.
std::string Compact(const Bytes& bytes) {
    std::string text = ToHex(bytes);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// A fresh token with the vehicle credentials, and the folders of the test's own.
class PncAppAuthService : public testing::Test {
protected:
    // Runs before the test body, so the credentials are on the token by the time a test starts the
    // app.
    void SetUp() override { token.SeedVehicle(0); }

    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    // Its initializer reads the token's PKI, so it has to stay declared after token.
    const Bytes vehicleDer = token.Pki().Certificate(pnc::provisioning::PkiRole::Vehicle).BER_encode();
};

TEST_F(PncAppAuthService, TheChargingSideIsServedAndChallengesAreSigned) {
    // Both services are on offer before the app starts, so it finds them when it looks for them.
    Tool_process authenticTime(
        {"serve", "AuthenticTime", "--value", "times", "m0=1,year=2026,month=6,day=1,hour=12,minute=0,second=0,m9=4"});
    Tool_process adapter({"serve", "PlugAndChargeTrelAdapter"});
    ASSERT_TRUE(authenticTime.WaitForLine("offered AuthenticTime 1"));
    ASSERT_TRUE(adapter.WaitForLine("offered PlugAndChargeTrelAdapter 1"));
    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("CPnCAuthenticationService - Start Offering Service - OFFERING SUCCESSFULLY"));

    for (const char* field : kFields) {
        SCOPED_TRACE(field);
        std::vector<std::string> lines;
        EXPECT_EQ(Tool_process::Run({"get", "PlugAndChargeAuth", field}, lines), 0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines.front().rfind(std::string(field) + "[0] ", 0), 0u) << lines.front();
    }

    // Authentic time reaches the store's validity checks through the monitor.
    std::string vehicle;
    // The time reaches the app some while after its start and the certificate counts as valid only
    // then, so the read is repeated until the error code is 0. The last reply stays in vehicle for
    // the check of the certificate below.
    EXPECT_TRUE(pnc::test::Eventually(
        [&] {
            std::vector<std::string> lines;
            Tool_process::Run({"get", "PlugAndChargeAuth", "vehicleCertificates"}, lines);
            // A run without output counts as not ready yet and is tried again.
            vehicle = lines.empty() ? std::string() : lines.front();
            return Tool_process::Member(vehicle, "errorCode") == "0";
        },
        60s));
    EXPECT_EQ(Tool_process::Member(vehicle, "certificate"), Compact(vehicleDer));

    Bytes challenge(32);
    for (std::size_t i = 0; i < challenge.size(); ++i) {
        // Gives 0xc0 to 0xdf, 32 different bytes, so a challenge cut short or reordered would not
        // verify.
        challenge[i] = static_cast<std::uint8_t>(0xc0 + i);
    }
    const std::string request = "signatureType=0,data=" + Compact(challenge);
    std::vector<std::string> lines;
    EXPECT_EQ(Tool_process::Run({"set", "PlugAndChargeAuth", "signChallenges", request}, lines), 0);
    // The answer to the set is the request itself; the signature travels separately, as a push to
    // the adapter.
    EXPECT_EQ(lines, std::vector<std::string>{"signChallenges[0] " + request});
    const auto pushed = adapter.ReadLine();
    ASSERT_TRUE(pushed.has_value());
    const std::string prefix = "set signChallenges ";
    ASSERT_EQ(pushed->rfind(prefix, 0), 0u) << *pushed;
    const Bytes payload = Hex(pushed->substr(prefix.size()));
    // The pushed bytes are read back with the adapter service's own field type, which checks the
    // layout on the wire as well as the signature.
    rin::com::someip::serialization::Deserializer reader(payload);
    orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter::signChallenges::FieldType value;
    reader.Read(value);
    ASSERT_TRUE(value.size() == 1 && value.front().data.has_value());
    const Bytes signature(value.front().data->begin(), value.front().data->end());
    // Verified by openssl against the seeded certificate, so the app's own crypto code does not
    // vouch for itself.
    EXPECT_TRUE(pnc::pnc_common::OpensslCli().VerifiesChallenge(vehicleDer, challenge, signature));

    struct stat socket {};
    ASSERT_EQ(::stat((folders.RuntimeDir() + "/plugandchargeauth.sock").c_str(), &socket), 0);
    // Read and write for the owner and nothing for group or others.
    EXPECT_EQ(socket.st_mode & 0777, 0600u);

    EXPECT_EQ(app.StopOnSignal(SIGTERM, 2s), 0) << app.StopLines();
    const auto all = app.Lines();
    const auto stopped = std::find_if(all.begin(), all.end(), [](const std::string& line) {
        return line.find("CPnCAuthenticationService - Working process STOPPED!") != std::string::npos;
    });
    const auto ended = std::find_if(all.begin(), all.end(), [](const std::string& line) {
        return line.find(" STOPPED SUCCESSFULLY!") != std::string::npos;
    });
    // The service has to stop before the app reports its end. If the service's line is missing,
    // stopped is the end iterator, which is not less than ended, and the check fails.
    EXPECT_LT(stopped, ended);
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const std::string& line) {
        return line.find("component type 1 not part of this build") != std::string::npos;
    }));
}

// 1,000 challenges from 8 clients at once, against an adapter that takes its time: a set answered with its
// request is pushed to the adapter, every other set is answered with an error, for the client to ask again.
TEST_F(PncAppAuthService, UnderLoadEveryChallengeAnsweredIsPushed) {
    // The delay makes the adapter slower than the clients, so that work piles up and some sets are
    // refused.
    Tool_process adapter({"serve", "PlugAndChargeTrelAdapter", "--delay-ms", "20"});
    ASSERT_TRUE(adapter.WaitForLine("offered PlugAndChargeTrelAdapter 1"));
    // Counting begins before the app starts, so no push is missed.
    pnc::auth_test::PushCounter pushes(adapter, "signChallenges");
    pnc::test::AppProcess app;
    ASSERT_TRUE(app.WaitForLine("CPnCAuthenticationService - Start Offering Service - OFFERING SUCCESSFULLY"));
    // An offered service is not enough here: the sets wait until the field has its proxy to the
    // adapter, since they are counted by what reaches it.
    ASSERT_TRUE(app.WaitForLine("CField_signChallenges_k::SetProxyObserver m_proxyObserver is VALID."));

    using namespace orvel::services::plugandchargeauth;
    datatypes::DT_signChallenges_struct challenge;
    challenge.signatureType = datatypes::DT_PlugAndChargeAuth_signChallenges_signatureType::privateSignature;
    challenge.data = Bytes(32, 0x17);
    const PlugAndChargeAuth::signChallenges::FieldType request{challenge};
    constexpr int kClients = 8;
    constexpr int kSetsPerClient = 125;
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::vector<std::unique_ptr<pnc::test::BoundedThread>> clients;
    for (int c = 0; c < kClients; ++c) {
        // Each client has its own proxy and sends its 125 sets before it reads an answer, so up to
        // 1,000 can be pending at once.
        clients.push_back(std::make_unique<pnc::test::BoundedThread>([&] {
            proxy::PlugAndChargeAuthProxy proxy(pnc::auth_test::AuthServiceHandle());
            std::vector<nuva::com::Future<PlugAndChargeAuth::signChallenges::FieldType>> answers;
            for (int i = 0; i < kSetsPerClient; ++i) {
                answers.push_back(proxy.signChallenges.Set(request));
            }
            for (auto& answer : answers) {
                try {
                    // An answer that differs from the request adds to neither counter, so the sum
                    // checked below would fall short of 1,000.
                    answered += pnc::auth_test::GetWithin(std::move(answer)) == request ? 1 : 0;
                } catch (const std::exception&) {
                    ++failed;
                }
            }
        }));
    }
    for (auto& client : clients) {
        client->Join(60s);
    }
    EXPECT_EQ(answered + failed, kClients * kSetsPerClient);
    // Without a single refusal the test would not have reached the limit it is about.
    EXPECT_GT(failed, 0) << "the load outran the workers";
    // Pushes lag behind the answers: at 20 ms each, 1,000 of them one after another would take 20
    // s. Equality rules out lost pushes and pushes for refused sets alike.
    EXPECT_TRUE(pnc::test::Eventually([&] { return pushes.Count() == answered; }, 120s))
        << pushes.Count() << " pushes for " << answered << " sets answered with their request";
    EXPECT_EQ(app.StopOnSignal(SIGTERM, 10s), 0) << app.StopLines();
}

}  // namespace
