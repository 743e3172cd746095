#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pnc::tools {

// The pnc-exi command line:
//   pnc-exi decode FILE      the decoded message as XML
//   pnc-exi fragments FILE   "<element> <hex>" per re-encoded signed part
// Output goes to `out` only when the whole command succeeded; an error goes to
// `err` as its exception text and gives 1, a usage error gives 2.
class PncExiCommand {
public:
    int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const;

private:
    static std::string decode_to_xml(const std::string& file);
    static std::string fragment_lines(const std::string& file);
};

}  // namespace pnc::tools
