/*
 * Carries out a credential change over and over, each time with a fault at a later step, and
 * checks what a restart makes of the result. Sweep picks the fault and the step, and RunOnce plays
 * one case: the old state is laid out, the change runs under the fault, the process ends, the
 * recovery runs, and the outcome is judged before and after the stack starts again. The fault
 * points are shared by the whole process, so arming one, asking whether it came and disarming it
 * must keep that order. A process is played by holding a token connection from BeginProcess to
 * EndProcess, and the store is opened anew afterwards.
 */
#include "tests/zorn_manager/TokenChangeSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <forward_list>
#include <iostream>
#include <sstream>
#include <utility>

#include "crypto/TeeConnectionScope.h"
#include "crypto/TokenChangeRecovery.h"
#include "platform/faults/RelabelFaultPoint.h"
#include "platform/faults/RemovalFaultPoint.h"
#include "platform/faults/TokenSyncFaultPoint.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/BeastRequest.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using platform::RelabelFaultPoint;
using platform::RemovalFaultPoint;
using platform::TokenSyncFaultPoint;
using platform::WriteFaultPoint;
using provisioning::PkiRole;
using Held = HeldCredentials::Held;

// One letter for each case in the line that Sweep prints; 'x' marks a credential that is neither
// old nor new.
char Letter(Stands stands) { return stands == Stands::kOld ? 'o' : stands == Stands::kNew ? 'n' : 'x'; }

}  // namespace

void TokenChangeSweep::SetUp() {
    // A requested certificate's container is made at once.
    vehiclePeriods.keyPairInstallationDelay = 0ms;
    // Recover hands over the same store that RecordNames reads, so a record left by a change is
    // seen by both.
    records = persistence;
}

// A case that ended early may leave a fault armed, and the next test would inherit it.
void TokenChangeSweep::TearDown() {
    m_process_connection.reset();
    WriteFaultPoint::PowerBack();
    Disarm();
}

void TokenChangeSweep::Base() {
    {
        // The block ends this use of the connection before the capture's credentials are seeded.
        const pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope connection(
            journaling_wrapper);
        std::forward_list<std::string> certificates;
        std::forward_list<std::string> private_keys;
        std::forward_list<std::string> public_keys;
        journaling_wrapper->GetLablesForAllInstalledObjects(certificates, private_keys, public_keys);
        using Wrapper = pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf;
        // Each list of labels goes with the call that removes its class of object. The lists are
        // local, so removing objects does not disturb the loops over them.
        const std::pair<const std::forward_list<std::string>*, bool (Wrapper::*)(const std::string&)> classes[] = {
            {&certificates, &Wrapper::RemoveCrtX509FromStore},
            {&private_keys, &Wrapper::RemovePrivateKeyFromStore},
            {&public_keys, &Wrapper::RemovePublicKeyFromStore}};
        for (const auto& [labels, remove] : classes) {
            for (const auto& label : *labels) {
                // With position 0, rfind can match only at the start: "5_0" is removed, "15_0"
                // stays.
                if (label.rfind("5_", 0) == 0) {
                    (journaling_wrapper.get()->*remove)(label);
                }
            }
        }
    }
    SeedCaptureCredentials();
    for (const char* key : {"rootcaCID", "csr", "pncVehCertifStatus", "fct_rst", "activationState"}) {
        // The key is overwritten with a default value, not erased.
        persistence->StoreTokenChangeValue(key, ara::per::KvsType());
    }
}

// The removal comes first because Base has already seeded the capture's vehicle key.
void TokenChangeSweep::OwnVehicle() const {
    token.RemoveVehicle();
    token.SeedVehicle(0);
}

void TokenChangeSweep::BeginProcess() { m_process_connection.emplace(journaling_wrapper); }

// The stack stops first, so whatever it still does with the token while stopping happens within
// the process's connection.
void TokenChangeSweep::EndProcess() {
    Stop();
    m_process_connection.reset();
}

void TokenChangeSweep::Recover() {
    // The object needs a name to live until Run returns; an unnamed temporary would be gone before
    // Run began.
    const WriteFaultPoint::Recovery recovery;
    pnc_common::TokenChangeRecovery::Run(journaling_wrapper, records);
}

std::string TokenChangeSweep::ResetPath() const {
    return merged->GetFactoryResetsResource()->GetElements().front()->GetUri().ToString();
}

std::string TokenChangeSweep::VehiclePath() const {
    return merged->GetVehicleCertsContainer()->GetPncVehicleCertificateObjects().front()->GetUri().ToString();
}

// The wait watches the object in the process, but the result is what a client reads. The request
// is made even if no state matched in time, so the caller must judge the body.
nlohmann::json TokenChangeSweep::VehicleIn(const std::vector<std::string>& states) const {
    Eventually(
        [&] {
            const std::string state = merged->GetVehicleCertsContainer()
                                          ->GetPncVehicleCertificateObjects()
                                          .front()
                                          ->GetPncVehicleCertificateState();
            return std::find(states.begin(), states.end(), state) != states.end();
        },
        15s);
    return Request("GET", VehiclePath()).body;
}

Told TokenChangeSweep::AnswerRequest() {
    const auto element = VehicleIn({"csrPending"});
    const std::string container =
        BeastRequest("GET", element["vehicleCertificateSigningRequestRef"]["uri"], {"Accept: application/x-pnc"}).body;
    const auto answer =
        Request("POST", VehiclePath(),
                nlohmann::json{{"pncVehicleCertificateState", "available"},
                               {"vehicleCertificateRef", Upload(backend.IssueChain(backend.RequestOf(container)))}}
                    .dump());
    // Both the status and the state must be right; a body without the state counts as failed.
    return answer.status == 200 && answer.body.value("pncVehicleCertificateState", "") == "successful"
               ? Told::kDone
               : Told::kFailed;
}

Told TokenChangeSweep::RenewVehicleCertificate() {
    EXPECT_EQ(Request("POST", VehiclePath(), R"({"pncVehicleCertificateState":"requestNew"})").status, 200);
    return AnswerRequest();
}

Told TokenChangeSweep::InstallCapture() {
    const auto answer = PostContract("3", Upload(CaptureBytes()));
    return answer.body.value("contractCertificateState", "") == "present" ? Told::kDone : Told::kFailed;
}

// The expected lines must come sorted, because they are compared with sorted ones; in another
// order they never match and the wait runs its full 10 s. The result is read over REST afterwards,
// whatever the wait saw.
std::vector<std::string> TokenChangeSweep::ShownContracts(const std::vector<std::string>& expected) const {
    const auto sorted = [](std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    Eventually(
        [&] {
            std::vector<std::string> lines;
            for (const auto& element : ContractElements()) {
                lines.push_back(element->GetName() + " " + element->GetContractCertificateState() + " " +
                                element->GetContractId());
            }
            return sorted(lines) == expected;
        },
        10s);
    std::vector<std::string> lines;
    const auto answer = Request("GET", "/PlugAndChargeCertificateAdministration/pncContracts");
    for (const auto& element : answer.body.value("elements", nlohmann::json::array())) {
        lines.push_back(element.value("name", "") + " " + element.value("contractCertificateState", "") + " " +
                        element.value("contractId", ""));
    }
    return sorted(lines);
}

// The lines follow the order of the slots given and are not sorted here.
std::vector<std::string> TokenChangeSweep::Shown(const std::vector<int>& slots) const {
    std::vector<std::string> lines;
    for (const int slot : slots) {
        const auto shown = HeldCredentials::Shown(slot, held.Contract(slot));
        lines.insert(lines.end(), shown.begin(), shown.end());
    }
    return lines;
}

Stands TokenChangeSweep::ContractStands(const std::string& old_emaid, const std::string& new_emaid) const {
    const Held contract = held.Contract(3);
    if (contract.state == Held::State::Broken) {
        return Stands::kNeither;
    }
    // A slot that is neither broken nor whole counts as "". For an installation into an empty slot
    // (old "", new an EMAID) that means old; for a deletion (old an EMAID, new "") it means new.
    const std::string emaid = contract.state == Held::State::Whole ? contract.id : "";
    return emaid == old_emaid ? Stands::kOld : emaid == new_emaid ? Stands::kNew : Stands::kNeither;
}

Botan::X509_Certificate TokenChangeSweep::Root(PkiRole role) const { return token.Pki().Certificate(role); }

Botan::X509_Certificate TokenChangeSweep::CaptureRoot() {
    return Botan::X509_Certificate(std::string(PNC_TEST_DATA) + "/exi/everest-capture/V2G_ROOT_CA.der");
}

std::string TokenChangeSweep::RootLine(const std::string& label, const Botan::X509_Certificate& root) {
    return label + ":" + root.subject_dn().get_first_attribute("CN");
}

std::vector<std::string> TokenChangeSweep::RecordNames() const {
    const auto records = persistence->TokenChanges();
    if (!records) {
        // An unreadable store must not pass for one without records, so it yields an entry that
        // fails the comparison with an empty list.
        return {"(the records cannot be read)"};
    }
    std::vector<std::string> names;
    for (const auto& [name, record] : *records) {
        names.push_back(name);
    }
    return names;
}

// Steps are counted from 1. Only the power cut uses the scope, and it has no use for later_ones,
// since it refuses every later write anyway.
void TokenChangeSweep::Arm(const Fault& fault, WriteFaultPoint::Scope scope, unsigned k) const {
    switch (fault.kind) {
        case FaultKind::kPowerCut: WriteFaultPoint::CutNext(scope, k); break;
        case FaultKind::kRemoval: RemovalFaultPoint::RefuseTokenRemoval(k, fault.later_ones); break;
        case FaultKind::kRelabel: RelabelFaultPoint::RefuseRelabel(k, fault.later_ones); break;
        case FaultKind::kSyncFailure: TokenSyncFaultPoint::FailSync(k, fault.later_ones); break;
        case FaultKind::kSystemCall:
            SystemCallFaults::Fail(fault.call, fault.error, fault.in_data_folder ? data.Path().string() : token.Directory(),
                                   k, fault.later_ones);
            break;
    }
}

// A power cut is known by writes being refused now, so this must be asked before PowerBack; the
// others are known by their count. With k = 3 and a change that makes two removals, 2 >= 3 is
// false: the fault did not come.
bool TokenChangeSweep::Came(const Fault& fault, unsigned k) {
    switch (fault.kind) {
        case FaultKind::kPowerCut: return WriteFaultPoint::Refuses();
        case FaultKind::kRemoval: return RemovalFaultPoint::TokenRemovals() >= k;
        case FaultKind::kRelabel: return RelabelFaultPoint::Relabels() >= k;
        case FaultKind::kSyncFailure: return TokenSyncFaultPoint::Counted() >= k;
        case FaultKind::kSystemCall: return SystemCallFaults::Counted() >= k;
    }
    return false;
}

// The power cut is left alone: RunOnce disarms while the power is still off and brings it back
// only after the process has ended.
void TokenChangeSweep::Disarm() {
    RemovalFaultPoint::RefuseTokenRemoval(0, false);
    RelabelFaultPoint::RefuseRelabel(0, false);
    TokenSyncFaultPoint::FailSync(0, false);
    SystemCallFaults::Stop();
}

bool TokenChangeSweep::RunOnce(const Road& road, Path path, const Fault& fault, unsigned k, unsigned record_write,
                               std::vector<Stands>& tally) {
    Base();
    road.prepare(*this);
    BeginProcess();
    Start();
    road.begin(*this);
    // Set only after the road's beginning, so that what the client does first is not disturbed.
    if (path == Path::kUndo) {
        RelabelFaultPoint::RefuseRelabel(1, true);
    }
    // The change is cut at the write that stores its record, which leaves the recovery something
    // to do; the fault under test waits for the recovery below.
    if (path == Path::kRecovery) {
        WriteFaultPoint::CutNext(WriteFaultPoint::Scope::kChange, record_write);
    } else {
        Arm(fault, WriteFaultPoint::Scope::kChange, k);
    }
    const Told told = road.change(*this);
    bool came = path == Path::kRecovery || Came(fault, k);
    // Read before the power is back, since it decides below whether the client's answer counts.
    const bool cut = WriteFaultPoint::Refuses();
    Disarm();
    // The end comes before the power does.
    EndProcess();
    WriteFaultPoint::PowerBack();
    OpenStore();
    // A further process runs the recovery under the fault. The recovery after it, without a fault,
    // must then finish what this one left.
    if (path == Path::kRecovery) {
        Arm(fault, WriteFaultPoint::Scope::kRecovery, k);
        BeginProcess();
        Recover();
        came = Came(fault, k);
        Disarm();
        EndProcess();
        WriteFaultPoint::PowerBack();
        OpenStore();
    }
    BeginProcess();
    Recover();
    // Judged before the stack starts, so that the recovery alone accounts for what is found.
    const Stands stands = road.held(*this);
    tally.push_back(stands);
    EXPECT_NE(stands, Stands::kNeither);
    // After a cut, either old or new will do. Without one, "done" requires the new credential and
    // "failed" the old one: a change that took effect but was reported as failed is an error too.
    if (!cut && told != Told::kNothing) {
        EXPECT_EQ(stands, told == Told::kDone ? Stands::kNew : Stands::kOld)
            << "the client was told " << (told == Told::kDone ? "done" : "failed");
    }
    EXPECT_EQ(held.LeftOver(), std::vector<std::string>{}) << "staged or unlabelled objects";
    EXPECT_EQ(RecordNames(), std::vector<std::string>{}) << "change records";
    Start();
    road.shown(*this, stands);
    road.later(*this, stands);
    EXPECT_EQ(RecordNames(), std::vector<std::string>{}) << "the later change left a record";
    EndProcess();
    OpenStore();
    return came;
}

// Tries the cut at write 1, 2 and so on, each time from a fresh base. If the record is the third
// write, the first two tries are cut without a record and the third returns 3. A try that is not
// cut means that the change has no more writes, so the search ends there.
unsigned TokenChangeSweep::RecordWrite(const Road& road) {
    for (unsigned write = 1; write < 100; ++write) {
        Base();
        road.prepare(*this);
        BeginProcess();
        Start();
        road.begin(*this);
        WriteFaultPoint::CutNext(WriteFaultPoint::Scope::kChange, write);
        road.change(*this);
        const bool cut = WriteFaultPoint::Refuses();
        // Read before the recovery runs, which would clear the record away.
        const bool recorded = !RecordNames().empty();
        EndProcess();
        WriteFaultPoint::PowerBack();
        OpenStore();
        BeginProcess();
        Recover();
        // No stack was started in this process, so only the connection has to go.
        m_process_connection.reset();
        if (recorded || !cut) {
            EXPECT_TRUE(recorded) << "the change stores no record";
            return write;
        }
    }
    ADD_FAILURE() << "the change made no record in 100 writes";
    // The failure above is not fatal, so the sweep still needs a write to go on with.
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

void TokenChangeSweep::Sweep(const Road& road, Path path, const std::vector<Fault>& faults) {
    // The search repeats the change several times, so it is done once per road, and only for the
    // path that uses its result.
    const unsigned record_write = path == Path::kRecovery ? RecordWrite(road) : 0;
    unsigned cases = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const auto& fault : faults) {
        // Every relabelling is refused already; a recovery ends at its first
        // refused step, so that refusing the later ones too adds nothing.
        if ((path == Path::kUndo && fault.kind == FaultKind::kRelabel) ||
            (path == Path::kRecovery && !fault.later_ones &&
             (fault.kind == FaultKind::kRemoval || fault.kind == FaultKind::kRelabel))) {
            continue;
        }
        std::vector<Stands> tally;
        // The first step at which the fault does not come ends the loop, but that case has been
        // run and judged too, as one without the fault. A change with four removals thus gives
        // five cases and five letters. Failed expectations do not stop the loop; a fatal failure
        // does.
        for (unsigned k = 1; k < 100 && !HasFatalFailure(); ++k) {
            SCOPED_TRACE(std::string(road.name) + ", " + PathName(path) + ": " + fault.name + " " + std::to_string(k));
            ++cases;
            if (!RunOnce(road, path, fault, k, record_write, tally)) {
                break;
            }
        }
        // A line such as "ooonn" shows the step from which the new credential stands.
        std::ostringstream line;
        for (const Stands stands : tally) {
            line << Letter(stands);
        }
        std::cout << road.name << ", " << PathName(path) << ", " << fault.name << " k: " << line.str() << std::endl;
    }
    std::cout << road.name << ", " << PathName(path) << ": " << cases << " cases in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
              << " s" << std::endl;
}

}  // namespace pnc::test
