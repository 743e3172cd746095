#pragma once

#include <string>

namespace pnc::provisioning {

// The certificates of the test PKI: V2G root with CPO and provisioning
// (CPS) sub-CAs, MO root with the contract chain, OEM roots with the ECU base
// and vehicle certificates and the signer of root CA containers.
enum class PkiRole {
    V2gRootCa,
    CpoSubCa1,
    CpoSubCa2,
    CpsSubCa1,
    CpsSubCa2,
    CpsLeaf,
    MoRootCa,
    MoSubCa1,
    MoSubCa2,
    Contract,
    OemRootCa,
    OemRootCa2,
    OemSubCa1,
    OemSubCa2,
    EcuBase,
    Vehicle,
    ContainerSigner,
};

// The file name stem of a role ("v2g-root-ca", "contract", ...).
std::string PkiRoleName(PkiRole role);

}  // namespace pnc::provisioning
