// Every road of a credential change, stopped at every step of every path it
// can take: the contract road's component stack (ContractRoad) with its
// changes recorded in the real store, a change asked for over REST while, at
// its k-th step, the power is cut (every later token and store write
// refused, as a power loss leaves them), the token refuses a removal or
// relabelling (that one, or every one from there until the restart), or the
// token cannot be synced. The undoing of an installation into an empty slot
// is reached by a token that refuses every relabelling, and the recovery at
// start is cut in turn after a change stopped right after its record. After
// the end, a start over what it left (the recovery, then the stack) must
// find each credential whole, old or new, as the client was told, with
// nothing staged, unlabelled or recorded left, REST showing what the token
// holds, and a later change of the same credential carried out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <botan/x509cert.h>

#include <chrono>
#include <forward_list>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/TeeConnectionScope.h"
#include "crypto/TokenChangeRecovery.h"
#include "platform/faults/RelabelFaultPoint.h"
#include "platform/faults/RemovalFaultPoint.h"
#include "platform/faults/TokenSyncFaultPoint.h"
#include "platform/faults/WriteFaultPoint.h"
#include "tests/certificate_handler/VehicleCertificateBackend.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/CurlRequest.h"
#include "tests/common/DataFile.h"
#include "tests/zorn_manager/ContractRoad.h"
#include "tests/zorn_manager/HeldCredentials.h"
#include "tests/zorn_manager/RootCaRoadFixture.h"
#include "tools/pnc-provision/CertificateIssuer.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using platform::RelabelFaultPoint;
using platform::RemovalFaultPoint;
using platform::TokenSyncFaultPoint;
using platform::WriteFaultPoint;
using provisioning::PkiRole;
using Held = HeldCredentials::Held;

// What the client was told of the change; nothing it was told counts once
// the power was cut. A reset's element says whether the credentials are in
// their factory state, not whether a reset failed: "not yet" tells nothing.
enum class Told { kDone, kFailed, kNothing };
// What stands after the next start.
enum class Stands { kOld, kNew, kNeither };

const char* Name(Stands stands) {
    switch (stands) {
        case Stands::kOld: return "old";
        case Stands::kNew: return "new";
        case Stands::kNeither: break;
    }
    return "neither";
}

// The step at which a fault stops the change (or the recovery).
enum class FaultKind { kPowerCut, kRemoval, kRelabel, kSyncFailure };
struct Fault {
    const char* name;
    FaultKind kind;
    bool later_ones;  // every later refusal too, until the restart
};
const Fault kFaults[] = {
    {"the power cut after write", FaultKind::kPowerCut, false},
    {"the token refusing removal", FaultKind::kRemoval, false},
    {"the token refusing every removal from", FaultKind::kRemoval, true},
    {"the token refusing relabelling", FaultKind::kRelabel, false},
    {"the token refusing every relabelling from", FaultKind::kRelabel, true},
    {"the token failing sync", FaultKind::kSyncFailure, false},
};

// Where the fault stops the road: the change itself; the change with every
// relabelling refused, so that an installation with nothing old to remove
// is undone; the recovery at the start after the change was cut right after
// its record was stored.
enum class Path { kChange, kUndo, kRecovery };

const std::string kCaptureEmaid = "UKSWI123456789A";

class TokenChangeSweep;

// A credential change as a client asks for it.
struct Road {
    const char* name;
    // The old state, laid out while the stack is stopped.
    std::function<void(TokenChangeSweep&)> prepare;
    // What the client does before the change, the stack started; nothing cuts it.
    std::function<void(TokenChangeSweep&)> begin;
    // The change; what the client was told.
    std::function<Told(TokenChangeSweep&)> change;
    // What the token and the store hold once the stack is stopped.
    std::function<Stands(TokenChangeSweep&)> held;
    // The stack started again shows what stands.
    std::function<void(TokenChangeSweep&, Stands)> shown;
    // A later change of the same credential, which must be carried out.
    std::function<void(TokenChangeSweep&, Stands)> later;
    // Whether a relabelling the token refuses reaches the undoing.
    bool undone;
};

class TokenChangeSweep : public ContractRoad {
public:
    // The roads, each with what tells its old state from its new one.
    static std::vector<Road> Roads();

protected:
    // Every credential object gone, then the EVerest capture's vehicle key
    // and V2G root; no stored request, status, reset or container id.
    void Base() {
        {
            const pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(
                journaling_wrapper);
            std::forward_list<std::string> certificates;
            std::forward_list<std::string> private_keys;
            std::forward_list<std::string> public_keys;
            journaling_wrapper->GetLablesForAllInstalledObjects(certificates, private_keys, public_keys);
            using Wrapper = pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf;
            const std::pair<const std::forward_list<std::string>*, bool (Wrapper::*)(const std::string&)> classes[] = {
                {&certificates, &Wrapper::RemoveCrtX509FromStore},
                {&private_keys, &Wrapper::RemovePrivateKeyFromStore},
                {&public_keys, &Wrapper::RemovePublicKeyFromStore}};
            for (const auto& [labels, remove] : classes) {
                for (const auto& label : *labels) {
                    if (label.rfind("5_", 0) == 0) {
                        (journaling_wrapper.get()->*remove)(label);
                    }
                }
            }
        }
        SeedCaptureCredentials();
        for (const char* key : {"rootcaCID", "csr", "pncVehCertifStatus", "fct_rst", "activationState"}) {
            persistence->StoreTokenChangeValue(key, ara::per::KvsType());
        }
    }
    // The test PKI's own vehicle certificate and key in label set 0.
    void OwnVehicle() const {
        token.RemoveVehicle();
        token.SeedVehicle(0);
    }

    // The recovery at start, before anything reads the token.
    void Recover() {
        const WriteFaultPoint::Recovery recovery;
        pnc_common::TokenChangeRecovery::Run(journaling_wrapper, records);
    }

    std::string ResetPath() const {
        return merged->GetFactoryResetsResource()->GetElements().front()->GetUri().ToString();
    }
    std::string VehiclePath() const {
        return merged->GetVehicleCertsContainer()->GetPncVehicleCertificateObjects().front()->GetUri().ToString();
    }
    nlohmann::json Vehicle() const { return Request("GET", VehiclePath()).body; }
    // The vehicle element as a client reads it once its state is one of
    // `states` (read in the process), or after 15 s.
    nlohmann::json VehicleIn(const std::vector<std::string>& states) const {
        Eventually(
            [&] {
                const std::string state = merged->GetVehicleCertsContainer()
                                              ->GetPncVehicleCertificateObjects()
                                              .front()
                                              ->GetPncVehicleCertificateState();
                return std::find(states.begin(), states.end(), state) != states.end();
            },
            15s);
        return Vehicle();
    }
    // The backend answers the pending request; what the installation told.
    Told AnswerRequest() {
        const auto element = VehicleIn({"csrPending"});
        const std::string container =
            CurlRequest("GET", element["vehicleCertificateSigningRequestRef"]["uri"], {"Accept: application/x-pnc"})
                .body;
        const auto answer = Request(
            "POST", VehiclePath(),
            nlohmann::json{{"pncVehicleCertificateState", "available"},
                           {"vehicleCertificateRef", Upload(backend.IssueChain(backend.RequestOf(container)))}}
                .dump());
        return answer.status == 200 && answer.body.value("pncVehicleCertificateState", "") == "successful"
                   ? Told::kDone
                   : Told::kFailed;
    }
    // A new request for the vehicle, then the backend's answer.
    Told RenewVehicleCertificate() {
        EXPECT_EQ(Request("POST", VehiclePath(), R"({"pncVehicleCertificateState":"requestNew"})").status, 200);
        return AnswerRequest();
    }
    Told InstallCapture() {
        const auto answer = PostContract("3", Upload(CaptureBytes()));
        return answer.body.value("contractCertificateState", "") == "present" ? Told::kDone : Told::kFailed;
    }
    // The contract elements as "slot state emaid", sorted, as a client reads
    // them once the process shows `expected` or a while has passed.
    std::vector<std::string> ShownContracts(const std::vector<std::string>& expected) const {
        const auto lines = [](std::vector<std::string> shown) {
            std::sort(shown.begin(), shown.end());
            return shown;
        };
        Eventually(
            [&] {
                std::vector<std::string> shown;
                for (const auto& element : ContractElements()) {
                    shown.push_back(element->GetName() + " " + element->GetContractCertificateState() + " " +
                                    element->GetContractId());
                }
                return lines(shown) == expected;
            },
            10s);
        std::vector<std::string> shown;
        const auto answer = Request("GET", "/PlugAndChargeCertificateAdministration/pncContracts");
        for (const auto& element : answer.body.value("elements", nlohmann::json::array())) {
            shown.push_back(element.value("name", "") + " " + element.value("contractCertificateState", "") + " " +
                            element.value("contractId", ""));
        }
        return lines(shown);
    }
    // What the contract elements show of the slots' contracts.
    std::vector<std::string> Shown(const std::vector<int>& slots) const {
        std::vector<std::string> shown;
        for (const int slot : slots) {
            const Held contract = held.Contract(slot);
            if (contract.state != Held::State::Nothing) {
                shown.push_back(std::to_string(slot) + " present " + contract.id);
            }
        }
        return shown;
    }
    // Old or new by the EMAIDs of the whole contract in slot 3 ("" for none).
    Stands ContractStands(const std::string& old_emaid, const std::string& new_emaid) const {
        const Held contract = held.Contract(3);
        const std::string emaid = contract.state == Held::State::Whole ? contract.id : "";
        if (contract.state == Held::State::Broken) {
            return Stands::kNeither;
        }
        return emaid == old_emaid ? Stands::kOld : emaid == new_emaid ? Stands::kNew : Stands::kNeither;
    }
    std::string StoredValue(const std::string& key) const {
        std::string value;
        persistence->GetKeyValue(key, value);
        return value;
    }

    // The roots of the root CA road's containers.
    Botan::X509_Certificate Root(PkiRole role) const { return token.Pki().Certificate(role); }
    Botan::X509_Certificate CaptureRoot() const {
        return Botan::X509_Certificate(std::string(PNC_TEST_DATA) + "/exi/everest-capture/V2G_ROOT_CA.der");
    }
    std::string RootLine(const std::string& label, const Botan::X509_Certificate& root) const {
        return label + ":" + root.subject_dn().get_first_attribute("CN");
    }

    // The contract elements show the whole contract of slot 3 as the token holds it.
    static void ShowsContract(TokenChangeSweep& sweep, Stands);
    static void LaterInstallation(TokenChangeSweep& sweep, Stands);

    HeldCredentials held{token, openssl};
    action_test::VehicleCertificateBackend backend{openssl, token.Pki()};

    void SetUp() override {
        // A requested certificate's container is made at once.
        vehiclePeriods.keyPairInstallationDelay = 0ms;
        records = persistence;
    }
    void TearDown() override {
        WriteFaultPoint::PowerBack();
        Disarm();
    }

    // Runs the road once with the fault at step k of the path; whether the
    // fault came (the path had a k-th step of its kind).
    bool RunOnce(const Road& road, Path path, const Fault& fault, unsigned k, unsigned record_write,
                 std::vector<Stands>& tally);

    void Arm(const Fault& fault, WriteFaultPoint::Scope scope, unsigned k) {
        switch (fault.kind) {
            case FaultKind::kPowerCut: WriteFaultPoint::CutNext(scope, k); break;
            case FaultKind::kRemoval: RemovalFaultPoint::RefuseTokenRemoval(k, fault.later_ones); break;
            case FaultKind::kRelabel: RelabelFaultPoint::RefuseRelabel(k, fault.later_ones); break;
            case FaultKind::kSyncFailure: TokenSyncFaultPoint::FailSync(k, fault.later_ones); break;
        }
    }
    static bool Came(const Fault& fault, unsigned k) {
        switch (fault.kind) {
            case FaultKind::kPowerCut: return WriteFaultPoint::Cut();
            case FaultKind::kRemoval: return RemovalFaultPoint::TokenRemovals() >= k;
            case FaultKind::kRelabel: return RelabelFaultPoint::Relabels() >= k;
            case FaultKind::kSyncFailure: return TokenSyncFaultPoint::Counted() >= k;
        }
        return false;
    }
    // The token works again, as after a restart.
    static void Disarm() {
        RemovalFaultPoint::RefuseTokenRemoval(0, false);
        RelabelFaultPoint::RefuseRelabel(0, false);
        TokenSyncFaultPoint::FailSync(0, false);
    }

    // The first write of the road's change after which its record is stored.
    unsigned RecordWrite(const Road& road);

    void Sweep(const Road& road, Path path);
};

bool TokenChangeSweep::RunOnce(const Road& road, Path path, const Fault& fault, unsigned k, unsigned record_write,
                               std::vector<Stands>& tally) {
    road.prepare(*this);
    Start();
    road.begin(*this);
    if (path == Path::kUndo) {
        RelabelFaultPoint::RefuseRelabel(1, true);
    }
    if (path == Path::kRecovery) {
        WriteFaultPoint::CutNext(WriteFaultPoint::Scope::kChange, record_write);
    } else {
        Arm(fault, WriteFaultPoint::Scope::kChange, k);
    }
    const Told told = road.change(*this);
    bool came = path == Path::kRecovery || Came(fault, k);
    const bool cut = WriteFaultPoint::Cut();
    Disarm();
    // The end comes before the power does.
    Stop();
    WriteFaultPoint::PowerBack();
    OpenStore();
    if (path == Path::kRecovery) {
        Arm(fault, WriteFaultPoint::Scope::kRecovery, k);
        Recover();
        came = Came(fault, k);
        Disarm();
        Stop();
        WriteFaultPoint::PowerBack();
        OpenStore();
    }
    Recover();
    const Stands stands = road.held(*this);
    tally.push_back(stands);
    EXPECT_NE(stands, Stands::kNeither);
    if (!cut && told != Told::kNothing) {
        EXPECT_EQ(stands, told == Told::kDone ? Stands::kNew : Stands::kOld)
            << "the client was told " << (told == Told::kDone ? "done" : "failed");
    }
    EXPECT_EQ(held.LeftOver(), std::vector<std::string>{}) << "staged or unlabelled objects";
    EXPECT_EQ(persistence->TokenChanges().value_or(std::map<std::string, std::string>{{"unreadable", ""}}),
              (std::map<std::string, std::string>{}))
        << "change records";
    Start();
    road.shown(*this, stands);
    road.later(*this, stands);
    EXPECT_TRUE(persistence->TokenChanges().value_or(std::map<std::string, std::string>{{"", ""}}).empty())
        << "the later change left its record";
    Stop();
    OpenStore();
    return came;
}

unsigned TokenChangeSweep::RecordWrite(const Road& road) {
    for (unsigned write = 1; write < 100; ++write) {
        road.prepare(*this);
        Start();
        road.begin(*this);
        WriteFaultPoint::CutNext(WriteFaultPoint::Scope::kChange, write);
        road.change(*this);
        const bool cut = WriteFaultPoint::Cut();
        const bool recorded = !persistence->TokenChanges().value_or(std::map<std::string, std::string>{}).empty();
        Stop();
        WriteFaultPoint::PowerBack();
        OpenStore();
        Recover();
        if (recorded || !cut) {
            EXPECT_TRUE(recorded) << "the change stores no record";
            return write;
        }
    }
    ADD_FAILURE() << "the change made no record in 100 writes";
    return 1;
}

const char* PathName(Path path) {
    switch (path) {
        case Path::kChange: return "the change";
        case Path::kUndo: return "its undoing";
        case Path::kRecovery: break;
    }
    return "its recovery";
}

void TokenChangeSweep::Sweep(const Road& road, Path path) {
    const unsigned record_write = path == Path::kRecovery ? RecordWrite(road) : 0;
    unsigned cases = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const auto& fault : kFaults) {
        // Every relabelling is refused already; a recovery ends at its first
        // refused step, so that refusing the later ones too adds nothing.
        if ((path == Path::kUndo && fault.kind == FaultKind::kRelabel) ||
            (path == Path::kRecovery && !fault.later_ones &&
             (fault.kind == FaultKind::kRemoval || fault.kind == FaultKind::kRelabel))) {
            continue;
        }
        std::vector<Stands> tally;
        for (unsigned k = 1; k < 100 && !HasFatalFailure(); ++k) {
            SCOPED_TRACE(std::string(road.name) + ", " + PathName(path) + ": " + fault.name + " " + std::to_string(k));
            ++cases;
            if (!RunOnce(road, path, fault, k, record_write, tally)) {
                break;
            }
        }
        std::ostringstream line;
        for (const Stands stands : tally) {
            line << (stands == Stands::kNeither ? 'x' : Name(stands)[0]);
        }
        std::cout << road.name << ", " << PathName(path) << ", " << fault.name << " k: " << line.str() << std::endl;
    }
    std::cout << road.name << ", " << PathName(path) << ": " << cases << " cases in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
              << " s" << std::endl;
}

void TokenChangeSweep::ShowsContract(TokenChangeSweep& sweep, Stands) {
    const auto held = sweep.Shown({3});
    EXPECT_EQ(sweep.ShownContracts(held), held) << "the elements agree with the token";
}

void TokenChangeSweep::LaterInstallation(TokenChangeSweep& sweep, Stands) {
    EXPECT_EQ(sweep.InstallCapture(), Told::kDone) << "a later installation into the slot";
}

std::vector<Road> TokenChangeSweep::Roads() {
    return {
    {"a contract into an empty slot", [](TokenChangeSweep& sweep) { sweep.Base(); }, [](TokenChangeSweep&) {},
     [](TokenChangeSweep& sweep) { return sweep.InstallCapture(); },
     [](TokenChangeSweep& sweep) { return sweep.ContractStands("", kCaptureEmaid); }, ShowsContract,
     LaterInstallation, true},
    {"a contract into an occupied slot",
     [](TokenChangeSweep& sweep) {
         sweep.Base();
         sweep.token.SeedContract(3);
     },
     [](TokenChangeSweep&) {}, [](TokenChangeSweep& sweep) { return sweep.InstallCapture(); },
     [](TokenChangeSweep& sweep) {
         return sweep.ContractStands(provisioning::TestPki::kContractEmaid, kCaptureEmaid);
     },
     ShowsContract, LaterInstallation, false},
    {"a contract deletion",
     [](TokenChangeSweep& sweep) {
         sweep.Base();
         sweep.token.SeedContract(3);
     },
     [](TokenChangeSweep&) {},
     [](TokenChangeSweep& sweep) {
         const auto elements = sweep.ContractElements();
         EXPECT_EQ(elements.size(), 1u);
         if (elements.empty()) {
             return Told::kFailed;
         }
         const auto answer = sweep.Request("POST", elements.front()->GetUri().ToString(),
                                           R"({"contractCertificateState":"deleteContract"})");
         return answer.body.value("contractCertificateState", "") == "successful" ? Told::kDone : Told::kFailed;
     },
     [](TokenChangeSweep& sweep) { return sweep.ContractStands(provisioning::TestPki::kContractEmaid, ""); },
     ShowsContract, LaterInstallation, false},
    {"a root CA container",
     [](TokenChangeSweep& sweep) {
         sweep.Base();
         sweep.token.SeedRootCertificate(false, 0, sweep.Root(PkiRole::MoRootCa));
         sweep.persistence->SaveKeyValue("rootcaCID", "C-OLD");
     },
     [](TokenChangeSweep&) {},
     [](TokenChangeSweep& sweep) {
         const auto answer = sweep.Request(
             "POST", "/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers",
             nlohmann::json{{"rootCertificateContainerRef",
                             sweep.Upload(action_test::SignedRootCaContainer(
                                 sweep.token.Pki(), "C-NEW",
                                 {sweep.Root(PkiRole::V2gRootCa), sweep.Root(PkiRole::MoRootCa)}, {}))}}
                 .dump());
         return answer.body.value("rootCertificateContainerStatus", "") == "successful" ? Told::kDone
                                                                                          : Told::kFailed;
     },
     [](TokenChangeSweep& sweep) {
         const auto roots = sweep.held.Roots();
         const std::string id = sweep.StoredValue("rootcaCID");
         const std::vector<std::string> old_roots = {sweep.RootLine("5_11", sweep.Root(PkiRole::MoRootCa)),
                                                     sweep.RootLine("5_21", sweep.CaptureRoot())};
         const std::vector<std::string> new_roots = {sweep.RootLine("5_21", sweep.Root(PkiRole::V2gRootCa)),
                                                     sweep.RootLine("5_22", sweep.Root(PkiRole::MoRootCa))};
         if (roots == old_roots && id == "C-OLD") {
             return Stands::kOld;
         }
         if (roots == new_roots && id == "C-NEW") {
             return Stands::kNew;
         }
         ADD_FAILURE() << "roots " << ::testing::PrintToString(roots) << ", rootcaCID " << id;
         return Stands::kNeither;
     },
     [](TokenChangeSweep& sweep, Stands stands) {
         const auto shown = sweep.Request("GET", "/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers")
                                .body.value("elements", nlohmann::json::array());
         ASSERT_EQ(shown.size(), 1u) << shown.dump();
         EXPECT_EQ(shown[0].value("rootCertificateContainerStatus", ""), "successful");
         EXPECT_EQ(shown[0].value("rootCertificateContainerId", ""), stands == Stands::kNew ? "C-NEW" : "C-OLD")
             << "the element agrees with the token";
     },
     [](TokenChangeSweep& sweep, Stands) {
         const auto answer = sweep.Request(
             "POST", "/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers",
             nlohmann::json{{"rootCertificateContainerRef",
                             sweep.Upload(action_test::SignedRootCaContainer(sweep.token.Pki(), "C-LATER",
                                                                             {sweep.CaptureRoot()}, {}))}}
                 .dump());
         EXPECT_EQ(answer.body.value("rootCertificateContainerStatus", ""), "successful") << answer.body.dump();
     },
     false},
    {"a vehicle certificate request",
     [](TokenChangeSweep& sweep) {
         sweep.Base();
         sweep.token.RemoveVehicle();
     },
     // Without vehicle data the road asks for a certificate at start.
     [](TokenChangeSweep& sweep) { sweep.VehicleIn({"csrPending"}); },
     [](TokenChangeSweep& sweep) { return sweep.AnswerRequest(); },
     [](TokenChangeSweep& sweep) {
         const Held vehicle = sweep.held.Vehicle();
         if (vehicle.state == Held::State::Nothing) {
             return Stands::kOld;
         }
         return vehicle.state == Held::State::Whole &&
                        sweep.held.CertificateDer("5_7" + vehicle.id) == sweep.backend.IssuedDer()
                    ? Stands::kNew
                    : Stands::kNeither;
     },
     [](TokenChangeSweep& sweep, Stands stands) {
         const auto element = sweep.VehicleIn({"csrPending", "successful"});
         EXPECT_EQ(element.value("pncVehicleCertificateState", ""), stands == Stands::kNew ? "successful" : "csrPending")
             << "the element agrees with the token: " << element.dump();
     },
     [](TokenChangeSweep& sweep, Stands stands) {
         EXPECT_EQ(stands == Stands::kNew ? sweep.RenewVehicleCertificate() : sweep.AnswerRequest(), Told::kDone)
             << "a later vehicle certificate";
     },
     false},
    {"a vehicle certificate renewal",
     [](TokenChangeSweep& sweep) {
         sweep.Base();
         sweep.OwnVehicle();
     },
     [](TokenChangeSweep& sweep) {
         EXPECT_EQ(sweep.Request("POST", sweep.VehiclePath(), R"({"pncVehicleCertificateState":"requestNew"})").status,
                   200);
         sweep.VehicleIn({"csrPending"});
     },
     [](TokenChangeSweep& sweep) { return sweep.AnswerRequest(); },
     [](TokenChangeSweep& sweep) {
         const Held vehicle = sweep.held.Vehicle();
         if (vehicle.state != Held::State::Whole) {
             return Stands::kNeither;
         }
         const auto der = sweep.held.CertificateDer("5_7" + vehicle.id);
         return der == sweep.token.Pki().Certificate(PkiRole::Vehicle).BER_encode() ? Stands::kOld
                : der == sweep.backend.IssuedDer()                                  ? Stands::kNew
                                                                                     : Stands::kNeither;
     },
     [](TokenChangeSweep& sweep, Stands stands) {
         const auto element = sweep.VehicleIn({"csrPending", "successful"});
         const bool issued = element.value("pncVehicleCertificateState", "") == "successful" &&
                             element.value("vehicleCertificateId", "") == "4711";
         EXPECT_EQ(issued, stands == Stands::kNew) << "the element agrees with the token: " << element.dump();
     },
     [](TokenChangeSweep& sweep, Stands) {
         const auto element = sweep.VehicleIn({"csrPending", "successful"});
         EXPECT_EQ(element.value("pncVehicleCertificateState", "") == "csrPending" ? sweep.AnswerRequest()
                                                                                   : sweep.RenewVehicleCertificate(),
                   Told::kDone)
             << "a later vehicle certificate";
     },
     false},
    {"a factory reset",
     [](TokenChangeSweep& sweep) {
         sweep.Base();
         sweep.OwnVehicle();
         sweep.token.SeedContract(0);
         sweep.token.SeedContract(4);
     },
     [](TokenChangeSweep&) {},
     [](TokenChangeSweep& sweep) {
         const auto answer = sweep.Request("POST", sweep.ResetPath(), R"({"isFactoryDefault":true})");
         return answer.body.value("isFactoryDefault", false) ? Told::kDone : Told::kNothing;
     },
     [](TokenChangeSweep& sweep) {
         const Held held[] = {sweep.held.Contract(0), sweep.held.Contract(4), sweep.held.Vehicle()};
         const auto all = [&](Held::State state) {
             return std::all_of(std::begin(held), std::end(held), [&](const Held& each) { return each.state == state; });
         };
         return all(Held::State::Nothing) ? Stands::kNew : all(Held::State::Whole) ? Stands::kOld : Stands::kNeither;
     },
     [](TokenChangeSweep& sweep, Stands stands) {
         const auto held = sweep.Shown({0, 4});
         EXPECT_EQ(sweep.ShownContracts(held), held) << "the elements agree with the token";
         const auto reset = sweep.Request("GET", sweep.ResetPath()).body;
         EXPECT_EQ(reset.value("isFactoryDefault", false), stands == Stands::kNew) << reset.dump();
         // Without vehicle data the road asks for a certificate at once.
         const auto element = sweep.VehicleIn({"csrPending", "successful"});
         EXPECT_EQ(element.value("pncVehicleCertificateState", ""), stands == Stands::kNew ? "csrPending" : "successful")
             << "the element agrees with the token: " << element.dump();
     },
     [](TokenChangeSweep& sweep, Stands stands) {
         if (stands == Stands::kNew) {
             EXPECT_EQ(sweep.AnswerRequest(), Told::kDone) << "a vehicle certificate after the reset";
             return;
         }
         EXPECT_EQ(sweep.Request("POST", sweep.ResetPath(), R"({"isFactoryDefault":true})").body.value("isFactoryDefault", false),
                   true)
             << "a later reset";
     },
     false},
    };
}

// One road along one of its paths.
struct RoadPath {
    Road road;
    Path path;
};

void PrintTo(const RoadPath& sweep, std::ostream* out) { *out << sweep.road.name << ", " << PathName(sweep.path); }

std::vector<RoadPath> RoadPaths() {
    std::vector<RoadPath> sweeps;
    for (const auto& road : TokenChangeSweep::Roads()) {
        for (const Path path : {Path::kChange, Path::kUndo, Path::kRecovery}) {
            if (path != Path::kUndo || road.undone) {
                sweeps.push_back({road, path});
            }
        }
    }
    return sweeps;
}

class TokenChangeSweepTest : public TokenChangeSweep, public ::testing::WithParamInterface<RoadPath> {};

TEST_P(TokenChangeSweepTest, EveryStepEndsOldOrNewAsTheClientWasToldAndTheCredentialTakesALaterChange) {
    Sweep(GetParam().road, GetParam().path);
}

// "a contract deletion, its recovery" as "AContractDeletionItsRecovery".
std::string TestName(const ::testing::TestParamInfo<RoadPath>& info) {
    std::string name;
    bool upper = true;
    for (const char c : std::string(info.param.road.name) + " " + PathName(info.param.path)) {
        if (c == ' ') {
            upper = true;
        } else {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Roads, TokenChangeSweepTest, ::testing::ValuesIn(RoadPaths()), TestName);

}  // namespace
}  // namespace pnc::test
