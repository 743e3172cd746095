/*
 * Maps each role to the fixed text its file names start with; Provisioner, for instance, reports
 * CpsLeaf as cps-leaf.der and .key.pem.
 */
#include "tools/pnc-provision/PkiRole.h"

namespace pnc::provisioning {

std::string PkiRoleName(PkiRole role) {
    // Has no default case, so a compiler that checks enum switches can warn when a new role lacks
    // a name.
    switch (role) {
        case PkiRole::V2gRootCa: return "v2g-root-ca";
        case PkiRole::CpoSubCa1: return "cpo-sub-ca-1";
        case PkiRole::CpoSubCa2: return "cpo-sub-ca-2";
        case PkiRole::CpsSubCa1: return "cps-sub-ca-1";
        case PkiRole::CpsSubCa2: return "cps-sub-ca-2";
        case PkiRole::CpsLeaf: return "cps-leaf";
        case PkiRole::MoRootCa: return "mo-root-ca";
        case PkiRole::MoSubCa1: return "mo-sub-ca-1";
        case PkiRole::MoSubCa2: return "mo-sub-ca-2";
        case PkiRole::Contract: return "contract";
        case PkiRole::OemRootCa: return "oem-root-ca";
        case PkiRole::OemRootCa2: return "oem-root-ca-2";
        case PkiRole::OemSubCa1: return "oem-sub-ca-1";
        case PkiRole::OemSubCa2: return "oem-sub-ca-2";
        case PkiRole::EcuBase: return "ecu-base";
        case PkiRole::Vehicle: return "vehicle";
        case PkiRole::ContainerSigner: return "container-signer";
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer.
    return "unknown";
}

}  // namespace pnc::provisioning
