#pragma once

#include <string>

namespace pnc::brant {

// What `pnc-brant show` prints of a container of either kind:
//   header: <the header JSON as received>
//   payload: <the payload JSON as received>      (root CA container)
//   request subject: <DN>                         (vehicle CSR container)
//   request key: <algorithm> <curve> <public point in hex>
//   signature ok | signature bad
// The signature is checked with the key of the first "x5c" certificate.
struct ContainerReport {
    std::string text;
    bool signature_ok = false;

    // Throws std::runtime_error naming what cannot be read: not three parts,
    // a part that is not URL-safe Base64, a header that is not JSON or has no
    // readable first "x5c" certificate, a payload that is neither JSON nor a
    // DER certificate signing request.
    static ContainerReport Of(const std::string& container);
};

}  // namespace pnc::brant
