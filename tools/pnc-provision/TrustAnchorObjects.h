#pragma once

#include <ostream>
#include <string>

#include "tools/pnc-provision/TestPki.h"
#include "tools/pnc-provision/TokenWriter.h"

namespace pnc::provisioning {

// The initial trust anchor objects 1_10 to 1_15 as the test PKI of the
// folder has them: the ECU private key, the ECU base certificate, the OEM
// root CA certificates 1 and 2 and the OEM Sub-CA 1 and 2 certificates. An
// object is the PKI's when the token's certificate has the value of the
// role's certificate, or its key signs for the role's certificate; so a PKI
// role made anew, even by a run that a kill ended before it reached the
// token, is found at the next run.
class TrustAnchorObjects {
public:
    TrustAnchorObjects(const TokenWriter& writer, const TestPki& pki, std::string pki_directory);

    // One line per object: "created trust anchor object L (WHAT)" where
    // absent, "kept ..." where it is the PKI's, and "replaced ..." naming the
    // file it did not fit, where it is another (removed, then made anew).
    // Throws when the token refuses.
    void Ensure(std::ostream& report) const;

private:
    const TokenWriter& m_writer;
    const TestPki& m_pki;
    std::string m_pki_directory;
};

}  // namespace pnc::provisioning
