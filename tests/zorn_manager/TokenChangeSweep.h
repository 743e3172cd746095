#pragma once

#include <nlohmann/json.hpp>

#include <botan/x509cert.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crypto/TeeConnectionScope.h"
#include "platform/faults/WriteFaultPoint.h"
#include "tests/certificate_handler/VehicleCertificateBackend.h"
#include "tests/common/SystemCallFaults.h"
#include "tests/zorn_manager/ContractRoad.h"
#include "tests/zorn_manager/HeldCredentials.h"
#include "tools/pnc-provision/PkiRole.h"

namespace pnc::test {

// What the client was told of the change; nothing it was told counts once
// the power was cut. A reset's element says whether the credentials are in
// their factory state, not whether a reset failed: "not yet" tells nothing.
enum class Told { kDone, kFailed, kNothing };
// What stands after the next start.
enum class Stands { kOld, kNew, kNeither };

// The step at which a fault stops the change (or the recovery): a fault
// point of the process, or a system call that SoftHSM2 or the key-value
// store makes (SystemCallFaults).
enum class FaultKind { kPowerCut, kRemoval, kRelabel, kSyncFailure, kSystemCall };
struct Fault {
    const char* name;
    FaultKind kind;
    bool later_ones;  // every later refusal too, until the restart
    // For kSystemCall: the call, its error, and whether it is counted in the
    // data folder (the key-value store's) rather than the token's folder.
    SystemCallFaults::Call call = SystemCallFaults::Call::kObjectRemoval;
    int error = 0;
    bool in_data_folder = false;
};

// Where the fault stops the road: the change itself; the change with every
// relabelling refused, so that an installation with nothing old to remove
// is undone; the recovery at the start after the change was cut right after
// its record was stored.
enum class Path { kChange, kUndo, kRecovery };
const char* PathName(Path path);

class TokenChangeSweep;

// A credential change as a client asks for it.
struct Road {
    const char* name = "";
    // The old state over the sweep's base, laid out while the stack is
    // stopped.
    std::function<void(TokenChangeSweep&)> prepare;
    // What the client does before the change, the stack started; nothing
    // cuts it.
    std::function<void(TokenChangeSweep&)> begin = [](TokenChangeSweep&) {};
    // The change; what the client was told.
    std::function<Told(TokenChangeSweep&)> change;
    // What the token and the store hold once the stack is stopped.
    std::function<Stands(TokenChangeSweep&)> held;
    // The stack started again shows what stands.
    std::function<void(TokenChangeSweep&, Stands)> shown;
    // A later change of the same credential, which must be carried out.
    std::function<void(TokenChangeSweep&, Stands)> later;
    // Whether a relabelling the token refuses reaches the undoing.
    bool undone = false;
};

// The contract road's component stack, its token changes recorded in the
// real store, that runs a road with a fault at one step of one of its paths
// and judges what a start over what it left (the recovery, then the stack)
// holds: each credential whole, old or new, as the client was told, with
// nothing staged, unlabelled or recorded left, REST showing what the token
// holds, and a later change of the same credential carried out.
class TokenChangeSweep : public ContractRoad {
public:
    // What the roads use of the stack.
    using ContractRoad::ContractElements;
    using ContractRoad::persistence;
    using ContractRoad::Request;
    using ContractRoad::StoredValue;
    using ContractRoad::token;
    using ContractRoad::Upload;

    // Runs the road at every step of the path with each of the faults.
    void Sweep(const Road& road, Path path, const std::vector<Fault>& faults);

    // The test PKI's own vehicle certificate and key in label set 0.
    void OwnVehicle() const;

    std::string ResetPath() const;
    std::string VehiclePath() const;
    // The vehicle element as a client reads it once its state is one of
    // `states` (read in the process), or after 15 s.
    nlohmann::json VehicleIn(const std::vector<std::string>& states) const;
    // The backend answers the pending request; what the installation told.
    Told AnswerRequest();
    // A new request for the vehicle, then the backend's answer.
    Told RenewVehicleCertificate();
    // The EVerest capture's contract into slot 3.
    Told InstallCapture();
    // The contract elements as "slot state emaid", sorted, as a client reads
    // them once the process shows `expected` or a while has passed.
    std::vector<std::string> ShownContracts(const std::vector<std::string>& expected) const;
    // What the contract elements show of the slots' contracts.
    std::vector<std::string> Shown(const std::vector<int>& slots) const;
    // Old or new by the EMAIDs of the whole contract in slot 3 ("" for none).
    Stands ContractStands(const std::string& old_emaid, const std::string& new_emaid) const;
    // The roots of the root CA road's containers, and how HeldCredentials
    // names one in a slot.
    Botan::X509_Certificate Root(provisioning::PkiRole role) const;
    static Botan::X509_Certificate CaptureRoot();
    static std::string RootLine(const std::string& label, const Botan::X509_Certificate& root);

    HeldCredentials held{token, openssl};
    action_test::VehicleCertificateBackend backend{openssl, token.Pki()};

protected:
    void SetUp() override;
    void TearDown() override;

    // Every credential object gone, then the EVerest capture's vehicle key
    // and V2G root; no stored request, status, reset or container id.
    void Base();
    // A process begins: it holds a use of the token connection for its life,
    // so that SoftHSM2 reads its files once, at the process's first use.
    void BeginProcess();
    // The stack stopped and the process's use of the connection ended.
    void EndProcess();
    // The recovery at start, before anything reads the token.
    void Recover();
    // The names of the change records the store holds.
    std::vector<std::string> RecordNames() const;
    // The fault set to come at step k of the change or the recovery, and
    // whether it came.
    void Arm(const Fault& fault, platform::WriteFaultPoint::Scope scope, unsigned k) const;
    static bool Came(const Fault& fault, unsigned k);
    // The token works again, as after a restart.
    static void Disarm();

private:
    // Runs the road once with the fault at step k of the path; whether the
    // fault came (the path had a k-th step of its kind). What stands is
    // added to `tally`.
    bool RunOnce(const Road& road, Path path, const Fault& fault, unsigned k, unsigned record_write,
                 std::vector<Stands>& tally);
    // The first write of the road's change after which its record is stored.
    unsigned RecordWrite(const Road& road);
    std::optional<pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope>
        m_process_connection;
};

}  // namespace pnc::test
