// Every road of a credential change (TokenChangeRoads) that a lasting fault
// of the medium leaves standing under its record: from the chosen call on,
// every call of its kind that SoftHSM2 or the key-value store makes fails
// (SystemCallFaults), until the test has seen what the process shows
// meanwhile and ends the fault; the process runs on, or starts again while
// the fault lasts. The running process carries the change out once the
// medium works, and from then on, without a further start, every view
// shows what a start shows: REST's elements with their states, dates and
// ids, what the SOME/IP fields hand out, and what signs a challenge; the
// state machine is told. A factory reset shows from its answer on what a
// completed one shows. A try in vain says nothing is complete, and says it
// once.
#include <gtest/gtest.h>

#include <botan/x509cert.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/BoundedThread.h"
#include "tests/common/SystemCallFaults.h"
#include "tests/zorn_manager/TokenChangeRoads.h"
#include "tests/zorn_manager/TokenChangeSweep.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using Call = SystemCallFaults::Call;

// The medium failing a kind of call from the `from`th on.
struct LastingFault {
    const char* name;
    Call call;
    int error;
    bool in_data_folder;  // the key-value store's folder, else the token's
    unsigned from;
};

LastingFault Removals(unsigned from) { return {"removals", Call::kObjectRemoval, EIO, false, from}; }
LastingFault ObjectWrites(unsigned from) { return {"object writes", Call::kObjectWrite, ENOSPC, false, from}; }
LastingFault Syncs(unsigned from) { return {"syncs", Call::kSync, EIO, false, from}; }
LastingFault StoreRenames(unsigned from) { return {"store renames", Call::kRename, EIO, true, from}; }

struct LastingFaultCase {
    Road road;
    LastingFault fault;
    Told told;  // what the client is told of the change that stands
    bool restart;  // while the fault lasts
};

void PrintTo(const LastingFaultCase& each, std::ostream* out) {
    *out << each.road.name << ", " << each.fault.name << " failing from number " << each.fault.from << " on"
         << (each.restart ? ", restarted while they fail" : "");
}

// What a client, the charging side and a signing see of the credentials.
struct View {
    std::vector<std::string> contracts;  // "slot contractId contractName startDate expirationDate" of "present" ones
    std::vector<std::string> feedback;   // "slot state contractId" of the other contract elements
    std::string vehicle;                 // "state startDate expirationDate vehicleCertificateId"
    std::vector<std::string> rootCa;     // "rootCertificateContainerId rootCertificateContainerStatus"
    std::string reset;                   // "isFactoryDefault lastReset"
    // What the SOME/IP fields hand out: the first available contract's
    // chain, the vehicle certificate, the valid root CA slots.
    std::vector<std::vector<std::uint8_t>> contractChain;
    std::vector<std::uint8_t> vehicleCertificate;
    unsigned v2gSlots = 0;
    unsigned peSlots = 0;
    bool signsWithVehicleKey = false;  // challenge type 0
    bool signsWithContractKey = false;  // challenge type 1

    // Everything but the feedback of the client's requests, which only
    // the process that answered them shows.
    bool SameCredentials(const View& other) const {
        return contracts == other.contracts && vehicle == other.vehicle && rootCa == other.rootCa &&
               reset == other.reset && contractChain == other.contractChain &&
               vehicleCertificate == other.vehicleCertificate && v2gSlots == other.v2gSlots &&
               peSlots == other.peSlots && signsWithVehicleKey == other.signsWithVehicleKey &&
               signsWithContractKey == other.signsWithContractKey;
    }
};

std::string Subject(const std::vector<std::uint8_t>& der) {
    return der.empty() ? "none" : Botan::X509_Certificate(der).subject_dn().get_first_attribute("CN");
}

void PrintTo(const View& view, std::ostream* out) {
    *out << "\n  contracts " << ::testing::PrintToString(view.contracts) << "\n  feedback "
         << ::testing::PrintToString(view.feedback) << "\n  vehicle " << view.vehicle << "\n  root CA "
         << ::testing::PrintToString(view.rootCa) << "\n  reset " << view.reset << "\n  fields: contract chain";
    for (const auto& der : view.contractChain) {
        *out << " " << Subject(der);
    }
    *out << ", vehicle " << Subject(view.vehicleCertificate) << ", root CA slots V2G " << view.v2gSlots << " PE "
         << view.peSlots << "\n  signs type 0 " << view.signsWithVehicleKey << ", type 1 "
         << view.signsWithContractKey;
}

// The lines that say that something was carried out or is complete.
const char* const kClaims[] = {"interrupted: it is complete", "are carried out", "changes carried out"};

class LastingFaultViewsTest : public TokenChangeSweep, public ::testing::WithParamInterface<LastingFaultCase> {
protected:
    View Shown() const {
        View view;
        const auto elements = [&](const std::string& resource) {
            return Request("GET", "/PlugAndChargeCertificateAdministration/" + resource)
                .body.value("elements", nlohmann::json::array());
        };
        for (const auto& element : elements("pncContracts")) {
            const std::string state = element.value("contractCertificateState", "");
            const std::string slot = element.value("name", "");
            const std::string id = element.value("contractId", "");
            if (state == "present") {
                view.contracts.push_back(slot + " " + id + " " + element.value("contractName", "") + " " +
                                         element.value("startDate", "") + " " + element.value("expirationDate", ""));
            } else {
                view.feedback.push_back(slot + " " + state + " " + id);
            }
        }
        std::sort(view.contracts.begin(), view.contracts.end());
        std::sort(view.feedback.begin(), view.feedback.end());
        const auto vehicle = Request("GET", VehiclePath()).body;
        view.vehicle = vehicle.value("pncVehicleCertificateState", "") + " " + vehicle.value("startDate", "") + " " +
                       vehicle.value("expirationDate", "") + " " + vehicle.value("vehicleCertificateId", "");
        for (const auto& element : elements("pncRootCaCertificateContainers")) {
            view.rootCa.push_back(element.value("rootCertificateContainerId", "") + " " +
                                  element.value("rootCertificateContainerStatus", ""));
        }
        const auto reset = Request("GET", ResetPath()).body;
        view.reset = std::string(reset.value("isFactoryDefault", false) ? "true" : "false") + " " +
                     reset.value("lastReset", "");
        for (const auto read : {&Handler::CCrt_GetFromFirstAvailableContr_MoSub1CaCertificate,
                                &Handler::CCrt_GetFromFirstAvailableContr_MoSub2CaCertificate,
                                &Handler::CCrt_GetFromFirstAvailableContr_ContractCertificate}) {
            std::vector<std::uint8_t> der;
            if (((*cch).*read)(der)) {
                view.contractChain.push_back(der);
            }
        }
        cch->VCrt_GetVehicleCertificate(view.vehicleCertificate);
        view.v2gSlots = cch->GetSlotBitIndexes_UInt8(pnc::pnc_utilities::E_CET_V2G);
        view.peSlots = cch->GetSlotBitIndexes_UInt8(pnc::pnc_utilities::E_CET_PE);
        std::vector<std::uint8_t> challenge(32, 0x5A);
        view.signsWithVehicleKey = cch->SignChlg_SignTheCertificate(false, challenge);
        challenge.assign(32, 0x5A);
        view.signsWithContractKey =
            cch->CCrt_MarkTheFirstAvailableContract_Sent() && cch->SignChlg_SignTheCertificate(true, challenge);
        cch->ResetAuthenticationDataRef();
        return view;
    }
    // The tries of the standing changes since the capture was cleared.
    std::size_t Tries() const {
        return capture.Count("CContractsCertificatesHandler::FinishStandingChanges - FAILED") +
               capture.Count("CContractsCertificatesHandler::FinishStandingChanges - SUCCESSFULLY");
    }
    // The token's vehicle objects, with no process using the token.
    std::vector<std::string> VehicleObjects() const {
        std::vector<std::string> labels;
        for (const auto& object : held.Objects()) {
            if (object.label.size() == 4 && object.label.rfind("5_", 0) == 0 && object.label[2] >= '7') {
                labels.push_back(object.label);
            }
        }
        std::sort(labels.begin(), labels.end());
        return labels;
    }
};

TEST_P(LastingFaultViewsTest, TheViewsShowWhatTheClientWasToldOnceTheChangeIsCarriedOut) {
    const LastingFaultCase& each = GetParam();
    const Road& road = each.road;
    // Tries in vain every 25 ms and more: a few while the fault lasts.
    standingChangesRetry = 25ms;
    Base();
    road.prepare(*this);
    BeginProcess();
    Start();
    road.begin(*this);
    SystemCallFaults::Fail(each.fault.call, each.fault.error,
                           each.fault.in_data_folder ? data.Path().string() : token.Directory(), each.fault.from,
                           true);
    ASSERT_EQ(road.change(*this), each.told);
    ASSERT_NE(RecordNames(), std::vector<std::string>{}) << "the change stands";
    if (each.restart) {
        EndProcess();
        OpenStore();
        BeginProcess();
        Recover();
        Start();
        ASSERT_NE(RecordNames(), std::vector<std::string>{}) << "the change stands after the start";
    }
    const View standing = Shown();

    // The first try in vain says why; the later ones say it again, lower.
    ASSERT_TRUE(Eventually([&] { return Tries() >= 1; }, 10s));
    capture.Clear();
    ASSERT_TRUE(Eventually([&] { return Tries() >= 2; }, 10s));
    for (const auto& line : capture.Lines()) {
        EXPECT_GT(line.level, ara::log::LogLevel::kWarn) << "said again: " << line.context << " " << line.text;
        for (const char* claim : kClaims) {
            EXPECT_EQ(line.text.find(claim), std::string::npos) << "a try in vain says: " << line.text;
        }
    }
    ASSERT_NE(RecordNames(), std::vector<std::string>{}) << "the change stands while the fault lasts";

    SystemCallFaults::Stop();
    const std::size_t noted = journal->Entries().size();
    EXPECT_TRUE(Eventually([&] { return RecordNames().empty(); }, 20s)) << "the change is carried out";
    EXPECT_TRUE(Eventually(
        [&] {
            const auto entries = journal->EntriesSince(noted);
            return std::find(entries.begin(), entries.end(), "event 13") != entries.end();
        },
        20s))
        << "the state machine is told";
    const View carried = Shown();
    EndProcess();
    const auto vehicleObjects = VehicleObjects();

    OpenStore();
    BeginProcess();
    Recover();
    EXPECT_EQ(road.held(*this), each.told == Told::kDone ? Stands::kNew : Stands::kOld);
    Start();
    VehicleIn({"csrPending", "successful"});
    const View started = Shown();
    EndProcess();
    EXPECT_TRUE(carried.SameCredentials(started))
        << "carried out, then shown:" << ::testing::PrintToString(carried) << "\nshown by a start:"
        << ::testing::PrintToString(started);
    EXPECT_EQ(carried.feedback, standing.feedback) << "the feedback of the client's request changed";
    // A key pair is made only for a request that the element shows pending.
    if (started.vehicle.rfind("csrPending", 0) != 0) {
        EXPECT_EQ(vehicleObjects.size(), 2u) << ::testing::PrintToString(vehicleObjects);
    }
    EXPECT_EQ(VehicleObjects(), vehicleObjects) << "the start made a vehicle key pair";
    // The vehicle road shows from the answer on the state that a start shows
    // once the change is carried out: no request of a new key pair takes the
    // place of a certificate answered as installed, also after a start.
    const auto state = [](const std::string& vehicle) { return vehicle.substr(0, vehicle.find(' ')); };
    if (road.name != std::string("a factory reset")) {
        EXPECT_EQ(state(standing.vehicle), state(started.vehicle)) << "while the change stood";
    } else {
        // Only the request for a new vehicle certificate waits for the reset:
        // no certificate is shown meanwhile.
        View completed = started;
        completed.vehicle = state(standing.vehicle) == "successful" ? "" : state(standing.vehicle) + "   ";
        EXPECT_TRUE(standing.SameCredentials(completed))
            << "while the reset stands:" << ::testing::PrintToString(standing)
            << "\ncompleted:" << ::testing::PrintToString(started);
    }
}

// Each road with the faults that leave it standing, from the call they
// first hit, with and without a start while the fault lasts.
std::vector<LastingFaultCase> Cases() {
    const auto roads = TokenChangeRoads();
    const auto road = [&](const std::string& name) {
        return *std::find_if(roads.begin(), roads.end(), [&](const Road& each) { return each.name == name; });
    };
    const struct {
        const char* road;
        LastingFault fault;
        Told told;
    } standing[] = {
        {"a contract into an empty slot", ObjectWrites(8), Told::kDone},
        {"a contract into an empty slot", Removals(1), Told::kFailed},
        {"a contract into an occupied slot", Removals(2), Told::kDone},
        {"a contract into an occupied slot", StoreRenames(2), Told::kDone},
        {"a contract deletion", Removals(2), Told::kDone},
        {"a contract deletion", Syncs(2), Told::kDone},
        {"a root CA container", ObjectWrites(3), Told::kDone},
        {"a root CA container", StoreRenames(2), Told::kDone},
        {"a vehicle certificate request", Removals(1), Told::kDone},
        {"a vehicle certificate request", Syncs(2), Told::kDone},
        {"a vehicle certificate renewal", ObjectWrites(2), Told::kDone},
        {"a vehicle certificate renewal", Removals(2), Told::kDone},
        {"a factory reset", Removals(2), Told::kDone},
        {"a factory reset", StoreRenames(2), Told::kDone},
    };
    std::vector<LastingFaultCase> cases;
    for (const auto& each : standing) {
        for (const bool restart : {false, true}) {
            cases.push_back({road(each.road), each.fault, each.told, restart});
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<LastingFaultCase>& info) {
    std::string name;
    bool upper = true;
    const auto& each = info.param;
    for (const char c : std::string(each.road.name) + " " + each.fault.name + " " + std::to_string(each.fault.from) +
                            (each.restart ? " restarted" : "")) {
        if (c == ' ') {
            upper = true;
        } else if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Roads, LastingFaultViewsTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace pnc::test
