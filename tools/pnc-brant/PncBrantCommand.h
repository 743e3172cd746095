#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pnc::brant {

// The pnc-brant command line:
//   pnc-brant rootca --pki DIR [--cid ID] [--ts TS] [--alg ALG] [--v2g FILE.der]... [--pe FILE.der]...
//       a root CA container signed by the test PKI's container signer (x5c: the
//       signer, OEM Sub-CA 1), written to `out` without a line end;
//   pnc-brant show FILE
//       the container's header, payload and signature check (ContainerReport);
//   pnc-brant --help
//       the usage, on `out`.
// A usage error goes to `err` with the usage and gives 2; any other error goes
// to `err` with the reason and gives 1, as does a container whose signature
// does not verify.
class PncBrantCommand {
public:
    int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const;

private:
    static int RootCa(const std::vector<std::string>& arguments, std::ostream& out);
    static int Show(const std::vector<std::string>& arguments, std::ostream& out);
};

}  // namespace pnc::brant
