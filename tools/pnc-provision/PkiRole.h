#pragma once

#include <array>
#include <string>

namespace pnc::provisioning {

// The certificates of the test PKI: V2G root with CPO and provisioning
// (CPS) sub-CAs, MO root with the contract chain, OEM roots with the ECU base
// and vehicle certificates.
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
};

constexpr std::array<PkiRole, 16> kAllPkiRoles = {
    PkiRole::V2gRootCa, PkiRole::CpoSubCa1, PkiRole::CpoSubCa2, PkiRole::CpsSubCa1,
    PkiRole::CpsSubCa2, PkiRole::CpsLeaf,   PkiRole::MoRootCa,  PkiRole::MoSubCa1,
    PkiRole::MoSubCa2,  PkiRole::Contract,  PkiRole::OemRootCa, PkiRole::OemRootCa2,
    PkiRole::OemSubCa1, PkiRole::OemSubCa2, PkiRole::EcuBase,   PkiRole::Vehicle,
};

// The file name stem of a role ("v2g-root-ca", "contract", ...).
std::string PkiRoleName(PkiRole role);

}  // namespace pnc::provisioning
