#include "tests/zorn_manager/PowerLossRig.h"

#include <gtest/gtest.h>

#include <botan/auto_rng.h>
#include <botan/pem.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "crypto/TeeConnectionScope.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/per/KeyValueStorage.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/CurlRequest.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope;
using Bytes = std::vector<std::uint8_t>;

// Inside the validity of the test PKI and of the EVerest capture.
const std::string kAuthenticTime = "m0=1,year=2030,month=6,day=1,hour=12,minute=0,second=0,m9=4";
// No change of these tests takes more writes; a process still running after
// this many is a fault of its own.
constexpr unsigned kMostWrites = 200;

// A staging label: category 5 and a three-digit id beginning with 1.
bool Staged(const std::string& label) {
    return label.size() == 5 && label.compare(0, 3, "5_1") == 0 && label.find_first_not_of("0123456789", 2) == std::string::npos;
}

std::string Pem(const Bytes& der) { return Botan::PEM_Code::encode(der, "CERTIFICATE"); }

const char* Name(PowerLossRig::Outcome outcome) {
    switch (outcome) {
        case PowerLossRig::Outcome::Old: return "old";
        case PowerLossRig::Outcome::New: return "new";
        case PowerLossRig::Outcome::Neither: break;
    }
    return "neither";
}

}  // namespace

std::size_t PowerLossRig::KillPoints::Count(Outcome outcome) const {
    std::size_t count = 0;
    for (const auto each : outcomes) {
        count += each == outcome ? 1 : 0;
    }
    return count;
}

std::string PowerLossRig::KillPoints::Summary() const {
    std::ostringstream text;
    text << outcomes.size() << " kill points: " << Count(Outcome::Old) << " complete old, " << Count(Outcome::New)
         << " complete new, " << Count(Outcome::Neither) << " other (";
    for (const auto outcome : outcomes) {
        text << (outcome == Outcome::Neither ? 'x' : Name(outcome)[0]);
    }
    text << ")";
    return text.str();
}

PowerLossRig::PowerLossRig() : m_authentic_time({"serve", "AuthenticTime", "--value", "times", kAuthenticTime}) {
    if (!m_authentic_time.WaitForLine("offered AuthenticTime 1")) {
        throw std::runtime_error("pnc-someip does not serve authentic time");
    }
}

std::unique_ptr<AppProcess> PowerLossRig::Start(std::optional<unsigned> exitAfterWrite) const {
    if (exitAfterWrite) {
        ::setenv("PNC_TEST_EXIT_AFTER_WRITE", std::to_string(*exitAfterWrite).c_str(), 1);
    }
    auto app = std::make_unique<AppProcess>();
    ::unsetenv("PNC_TEST_EXIT_AFTER_WRITE");
    EXPECT_TRUE(app->WaitForLine("[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."));
    // Known at start already, or told by the monitor once it comes.
    EXPECT_TRUE(Eventually(
        [&] {
            return app->Count("m_first_authentictime_availability = true") > 0 ||
                   app->Count("AuthentictimeMonitor::TriggerCheckForCrtValidity sent ev") > 0;
        },
        25s));
    EXPECT_TRUE(Eventually([&] { return !app->ServedBase("pnc_zorn").empty() && !app->ServedBase("cdn").empty(); },
                           10s));
    return app;
}

std::string PowerLossRig::Upload(const AppProcess& app, const std::string& bytes) const {
    const auto answer =
        CurlRequest("POST", app.ServedBase("cdn") + "/cdn/certificates", {"Content-Type: application/x-pnc"}, bytes);
    const auto location = answer.headers.find("location");
    return location != answer.headers.end() ? location->second : "";
}

JsonAnswer PowerLossRig::Request(const AppProcess& app, const std::string& method, const std::string& path,
                                 const nlohmann::json& body) const {
    return JsonRequest(method, path.rfind("http", 0) == 0 ? path : app.ServedBase("pnc_zorn") + path,
                       body.is_null() ? "" : body.dump());
}

nlohmann::json PowerLossRig::Elements(const AppProcess& app, const std::string& resource) const {
    const auto answer = Request(app, "GET", "/PlugAndChargeCertificateAdministration/" + resource);
    EXPECT_EQ(answer.status, 200) << resource;
    return answer.body.is_object() && answer.body.contains("elements") ? answer.body["elements"]
                                                                       : nlohmann::json::array();
}

PowerLossRig::KillPoints PowerLossRig::EveryKillPoint(const std::function<void()>& prepare,
                                                      const std::function<void(AppProcess&)>& change,
                                                      const std::function<Outcome(AppProcess&)>& judge) const {
    KillPoints points;
    for (unsigned write = 1; write <= kMostWrites; ++write) {
        prepare();
        bool ended = false;
        {
            const auto app = Start(write);
            change(*app);
            const auto status = app->WaitForExit(1s);
            ended = status == platform::WriteFaultPoint::kExitStatus;
            EXPECT_TRUE(ended || !status.has_value()) << "write " << write << ": exit status " << status.value_or(-1);
        }
        const std::string context = "after write " + std::to_string(write) + (ended ? "" : " (the change completed)");
        {
            const auto app = Start();
            points.outcomes.push_back(judge(*app));
        }
        EXPECT_NE(points.outcomes.back(), Outcome::Neither) << context;
        ExpectNothingLeftOver(context);
        if (!ended || ::testing::Test::HasFatalFailure()) {
            break;
        }
    }
    return points;
}

void PowerLossRig::ExpectNothingLeftOver(const std::string& context) const {
    for (const auto& object : Objects()) {
        EXPECT_FALSE(object.label.empty()) << context << ": a " << object.kind << " without a label";
        EXPECT_FALSE(Staged(object.label)) << context << ": the staged " << object.kind << " " << object.label;
    }
    for (const auto& [key, value] : StoredTexts()) {
        EXPECT_NE(key.rfind("tokenChange/", 0), 0u) << context << ": the record " << key << " stayed: " << value;
    }
}

std::vector<action_test::ListedObject> PowerLossRig::Objects() const { return action_test::Pkcs11ToolObjects(token); }

Bytes PowerLossRig::CertificateDer(const std::string& label) const {
    const auto wrapper = std::make_shared<pnc_common::CCryptoLibraryWrapperBotan_new_NUVA>();
    const TeeConnectionScope connection(wrapper);
    Bytes der;
    Bytes fingerprint;
    wrapper->GetX509CrtDataAndHashValue(label, der, fingerprint);
    return der;
}

bool PowerLossRig::KeySignsFor(const std::string& key, const std::string& certificate) const {
    Bytes message(64);
    Botan::AutoSeeded_RNG().randomize(message.data(), message.size());
    Bytes signature = message;
    {
        const auto wrapper = std::make_shared<pnc_common::CCryptoLibraryWrapperBotan_new_NUVA>();
        const TeeConnectionScope connection(wrapper);
        if (!connection.Connected() || !wrapper->SignData(signature, key, true)) {
            return false;
        }
    }
    return openssl.VerifiesMessage(CertificateDer(certificate), message, signature);
}

bool PowerLossRig::ChainVerifies(const std::string& label, const std::vector<Bytes>& issuers) const {
    const Bytes leaf = CertificateDer(label);
    if (leaf.empty() || issuers.empty()) {
        return false;
    }
    std::string untrusted;
    for (std::size_t i = 0; i + 1 < issuers.size(); ++i) {
        untrusted += Pem(issuers[i]);
    }
    openssl.Write("leaf.pem", Pem(leaf));
    openssl.Write("trusted.pem", Pem(issuers.back()));
    openssl.Write("untrusted.pem", untrusted.empty() ? Pem(issuers.back()) : untrusted);
    return openssl
               .Run("verify -no_check_time -partial_chain -CAfile trusted.pem -untrusted untrusted.pem leaf.pem")
               .exit_code == 0;
}

std::map<std::string, std::string> PowerLossRig::StoredTexts() const {
    std::map<std::string, std::string> texts;
    const ara::per::KeyValueStorage store("Key_Value_Port");
    for (const auto& key : store.GetAllKeys()) {
        const auto value = store.GetValue(key);
        if (value.GetType() == ara::per::KvsType::Type::kString) {
            texts[key] = value.GetString();
        }
    }
    return texts;
}

void PowerLossRig::Store(const std::string& key, const std::optional<std::string>& text) const {
    ara::per::KeyValueStorage store("Key_Value_Port");
    if (text) {
        store.SetValue(key, ara::per::KvsType(*text));
    } else {
        store.RemoveKey(key);
    }
}

}  // namespace pnc::test
