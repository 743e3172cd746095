#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth_service/CField_reportUnknownRootCertificates.h"
#include "auth_service/CField_signChallenges.h"
#include "platform/com/serialization/Deserializer.h"
#include "tests/auth_service/AdapterFixture.h"
#include "tests/common/Journal.h"
#include "tests/platform/com/Bytes.h"

namespace pnc::auth_test {

// The two asynchronous setters over a fresh token (vehicle set 0, the test PKI's contract in slot 2), the
// real handler, state machine and timer, the real PlugAndChargeTrelAdapter client and pnc-someip playing
// the adapter in a process of its own, under a deployment whose reply timeout is short.
class Setter_fixture : public Adapter_fixture {
protected:
    // Only the adapter's timeout is under test. A burst of sets starts a worker thread per set, which
    // under ThreadSanitizer on a busy machine takes a tenth of a second, so the test's own proxy waits
    // long enough for every answer.
    static constexpr std::chrono::milliseconds kSetReplyTimeout{60000};

    Setter_fixture()
        // Calls are let through to the fields, whose own bounds are under test.
        : Adapter_fixture("\"discovery_interval_ms\":20,\"max_queued_calls\":512", kSetReplyTimeout) {}

    void SetUp() override {
        token.SeedVehicle(0);
        token.SeedContract(2);
        StartHandler();
        client->RegisterCallbackRoutine(
            pnc_utilities::COMMON_ROUTINE_ACTION_TYPE::E_CRAT_UnknownRootCertificateReport,
            std::function<pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME(std::string&&, std::string&&, bool)>(
                [this](std::string&& evseId, std::string&& certificate, bool isV2g) {
                    forwarded.Add(evseId + " " + std::to_string(certificate.size()) + (isV2g ? " V2G" : " PE"));
                    return pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored;
                }));
        client->InitComponentsFactory();
        client->Run();
        auto& skeleton = service.skeleton;
        challenges =
            std::make_unique<pnc_service::pnc_auth::CField_signChallenges>(skeleton.signChallenges, machine, handler);
        reports = std::make_unique<pnc_service::pnc_auth::CField_reportUnknownRootCertificates>(
            skeleton.reportUnknownRootCertificates, machine, handler);
        challenges->SetStateMachinePnc_Ref(pnc);
        challenges->SetClientConnector(client);
        reports->SetClientConnector(client);
        challenges->Update();
        reports->Update();
        service.Offer();
    }

    void TearDown() override {
        challenges->StopFieldThreads();
        reports->StopFieldThreads();
        Adapter_fixture::TearDown();
    }

    // A push as the adapter received it: its id byte, its code (errorCode or responseCode), its data.
    struct Push {
        int id = -1;
        int code = -1;
        std::optional<std::vector<std::uint8_t>> data;
    };

    // The next push of the field that the adapter prints ("set FIELD HEX"), decoded from its hex; nothing
    // when none comes within `limit` or the line is of another field.
    static std::optional<Push> NextPush(someip_tool_test::Tool_process& adapter, const std::string& field,
                                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto line = adapter.ReadLine(limit);
        const std::string prefix = "set " + field + " ";
        if (!line || line->rfind(prefix, 0) != 0) {
            return std::nullopt;
        }
        const auto bytes = test_service::Hex(line->substr(prefix.size()));
        rin::com::someip::serialization::Deserializer reader(bytes);
        Push push;
        if (field == "signChallenges") {
            Adapter::signChallenges::FieldType value;
            reader.Read(value);
            if (value.size() == 1) {
                push.id = value.front().id ? value.front().id->at(0) : -1;
                push.code = value.front().errorCode ? static_cast<int>(*value.front().errorCode) : -1;
                if (value.front().data) {
                    push.data = std::vector<std::uint8_t>(value.front().data->begin(), value.front().data->end());
                }
            }
        } else {
            Adapter::reportUnknownRootCertificates::FieldType value;
            reader.Read(value);
            if (value.size() == 1) {
                push.id = value.front().id ? value.front().id->at(0) : -1;
                push.code = value.front().responseCode ? static_cast<int>(*value.front().responseCode) : -1;
            }
        }
        return push;
    }

    test::Journal forwarded;
    std::unique_ptr<pnc_service::pnc_auth::CField_signChallenges> challenges;
    std::unique_ptr<pnc_service::pnc_auth::CField_reportUnknownRootCertificates> reports;
};

}  // namespace pnc::auth_test
