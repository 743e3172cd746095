#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace pnc::tools {

// The pnc-exi command line:
//   pnc-exi decode FILE      the decoded message as XML
//   pnc-exi fragments FILE   "<element> <hex>" per re-encoded signed part
//   pnc-exi response --pki DIR (--token DIR | --vehicle-cert FILE) [--emaid TEXT] [--break FAULT]
//                            a CertificateInstallationRes of ContractBackend as EXI
//   pnc-exi --help           the usage, on `out`
// Output goes to `out` only when the whole command succeeded. An error is one
// line on `err`, "pnc-exi: FILE: reason" ("pnc-exi: response: reason"; bytes
// of the message escaped as \xHH), and gives 1; a usage error gives the usage
// on `err` and 2.
class PncExiCommand {
public:
    // A CertificateInstallationRes is a few KiB: a larger file is refused
    // before it is read.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const;

private:
    static int respond(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
    static std::string decode_to_xml(const std::string& file);
    static std::string fragment_lines(const std::string& file);
};

}  // namespace pnc::tools
