/*
 * Chooses a label set by probing the token in table order, then loads the certificate stored under
 * that set's label. The whole choice sits in the table, so the order of its rows matters as much
 * as their content.
 */
#include "tools/pnc-provision/CurrentVehicleCertificate.h"

#include <stdexcept>

#include "platform/pkcs11/PKCS11_Certificate_Store.h"
#include "tools/pnc-provision/TokenLabels.h"
#include "tools/pnc-provision/TokenWriter.h"

namespace pnc::provisioning {

using Botan::PKCS11::ObjectClass;

namespace {

// The probes in the process's order: the first object found decides the current set digit.
struct Probe {
    int kind;
    int digit;
    ObjectClass object_class;
    // The set to read when this row matches; for a public key it is the opposite of `digit`.
    int current;
};

// With 5_90 and 5_70 both on the token the first row wins, so 5_71 is read and 5_70 is ignored.
const Probe kProbes[] = {
    {9, 0, ObjectClass::PublicKey, 1},
    {9, 1, ObjectClass::PublicKey, 0},
    {7, 0, ObjectClass::Certificate, 0},
    {7, 1, ObjectClass::Certificate, 1},
};

}  // namespace

Botan::X509_Certificate CurrentVehicleCertificate::Read(Botan::PKCS11::Session& session) {
    const TokenWriter token(session);
    // Stays 0 when no row matches, so the error below then names 5_70.
    int current = 0;
    for (const auto& probe : kProbes) {
        if (token.Contains(TokenLabels::VehicleElement(probe.kind, probe.digit), probe.object_class)) {
            current = probe.current;
            break;
        }
    }
    const std::string label = TokenLabels::VehicleElement(7, current);
    const auto certificate =
        Botan::PKCS11::PKCS11_Certificate_Store(session, session.module()).find_cert_by_label(label);
    if (!certificate) {
        throw std::runtime_error("the token holds no vehicle certificate (" + label + ")");
    }
    return *certificate;
}

}  // namespace pnc::provisioning
