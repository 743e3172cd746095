#pragma once

#include <functional>
#include <string>

#include "tests/zorn_manager/PowerLossRig.h"

namespace pnc::test {

// A credential change as the power-loss tests cut it on a PowerLossRig: the
// old state laid out, the change asked of a running process, the outcome
// named by a process started after it (see PowerLossRig::EveryKillPoint).
struct PowerLossChange {
    std::function<void()> prepare;
    std::function<void(AppProcess&)> change;
    std::function<PowerLossRig::Outcome(AppProcess&)> judge;
};

// The EVerest capture's contract into contract slot `slot`, which holds the
// test PKI's contract.
PowerLossChange ContractIntoOccupiedSlot(const PowerLossRig& rig, int slot);
// The test PKI's contract in contract slot `slot`, deleted through its
// element.
PowerLossChange ContractDeletion(const PowerLossRig& rig, int slot);
// Asks the process to delete the contract that its element of slot `slot`
// shows; the state the answer shows.
std::string DeleteContract(const PowerLossRig& rig, AppProcess& app, int slot);
// Container "C-NEW" (the test PKI's MO root in V2G slot 1, its V2G root in V2G
// slot 2, no PE root) replaces "C-OLD" (the V2G root in V2G slot 1, the MO
// root in PE slot 1).
PowerLossChange RootCaContainerReplacement(const PowerLossRig& rig);
// The vehicle certificate in label set 0, which expires within 30 days of the
// authentic time served, renewed for a key pair in label set 1: the daily
// check at start asks for the new certificate, the backend's chain answers.
PowerLossChange VehicleCertificateRenewal(const PowerLossRig& rig);

}  // namespace pnc::test
