#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pnc::privacysetup_peer {

class PrivacysetupPeer;

// The pnc-privacysetup command line:
//   pnc-privacysetup [--location-data true|false|absent]   (--help: the usage on `out`)
// serves the privacy-setup service with one privacy group (locationData false
// unless the option says otherwise), prints "offered privacysetup <URI of the
// first group>" and then takes one command a line until "quit" or the end of
// the input:
//   location-data true|false   sets locationData of the first group
//   remove                     removes the first group
//   add                        adds a group with the starting locationData
// Each command answers one line on `out`; errors go to `err`.
class PeerCommand {
public:
    // 0 after "quit" or the end of the input (and after --help); 2 after a
    // bad option, with the usage on `err`; 1 when the service cannot be served
    // (the port is taken), with the error on `err`.
    int Run(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err) const;

private:
    // Nothing (and the reason with where the usage is on `err`) for a bad command line.
    static std::optional<std::optional<bool>> ParseLocationData(const std::vector<std::string>& arguments,
                                                                std::ostream& err);
    static void Execute(PrivacysetupPeer& peer, const std::string& line, std::ostream& out, std::ostream& err);
};

}  // namespace pnc::privacysetup_peer
