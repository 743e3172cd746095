/*
 * Runs the privacy-setup peer as an interactive program: it parses the one option, starts the
 * service, announces the first group and then obeys text commands until "quit" or the end of the
 * input. Run() owns the peer for the whole session and hands it to Execute() for each line.
 * Replies are flushed line by line, so a script driving the program through pipes can wait for
 * each one. A bad command is reported and the session goes on.
 */
#include "tools/pnc-privacysetup/PeerCommand.h"

#include <exception>
#include <sstream>

#include "platform/settings/UsageHint.h"
#include "tools/pnc-privacysetup/PrivacysetupPeer.h"

namespace pnc::privacysetup_peer {
namespace {

constexpr const char* kUsage =
    "usage: pnc-privacysetup [--location-data true|false|absent]\n"
    "       pnc-privacysetup --help\n"
    "  serves the privacy-setup service (zorn service \"privacysetup\", port of\n"
    "  PNC_ETC_DIR/pnc-privacysetup_conf.json) with one privacy group whose locationData is\n"
    "  false unless --location-data says otherwise, prints \"offered privacysetup <URI of the\n"
    "  group>\" and takes one command a line on standard input:\n"
    "    location-data true|false   sets locationData of the first group\n"
    "    remove                     removes the first group\n"
    "    add                        adds a group with the starting locationData\n"
    "    quit\n"
    "Exit status: 0 after quit or the end of the input, 1 when the service cannot be served,\n"
    "2 usage error.\n";

}  // namespace

int PeerCommand::Run(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                     std::ostream& err) const {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    const auto locationData = ParseLocationData(arguments, err);
    if (!locationData) {
        return platform::UsageHint::kStatus;
    }
    // Lives on the stack of Run(), so its destructor stops the server on every way out from here,
    // including a failed Start().
    PrivacysetupPeer peer(*locationData);
    try {
        peer.Start();
    } catch (const std::exception& error) {
        err << "pnc-privacysetup: cannot serve privacysetup: " << error.what() << '\n';
        return 1;
    }
    out << "offered privacysetup " << peer.FirstGroupUri() << std::endl;
    std::string line;
    // The whole line must equal "quit"; other lines, blank ones included, go to Execute().
    while (std::getline(in, line) && line != "quit") {
        Execute(peer, line, out, err);
    }
    return 0;
}

// The two levels of optional answer different questions. An empty outer value means a bad command
// line; an empty inner one means that "absent" was chosen and groups get no locationData. For
// "true" both are set, and the inner value is true.
std::optional<std::optional<bool>> PeerCommand::ParseLocationData(const std::vector<std::string>& arguments,
                                                                  std::ostream& err) {
    if (arguments.empty()) {
        // Without arguments the flag is present and false, which differs from "absent".
        return std::optional<bool>(false);
    }
    if (arguments[0] != "--location-data") {
        platform::UsageHint::Write(err, "pnc-privacysetup", "unknown option " + arguments[0]);
        return std::nullopt;
    }
    if (arguments.size() == 1) {
        platform::UsageHint::Write(err, "pnc-privacysetup", "--location-data needs a value: true, false or absent");
        return std::nullopt;
    }
    if (arguments.size() > 2) {
        platform::UsageHint::Write(err, "pnc-privacysetup", "unexpected argument " + arguments[2]);
        return std::nullopt;
    }
    if (arguments[1] == "true" || arguments[1] == "false") {
        return std::optional<bool>(arguments[1] == "true");
    }
    if (arguments[1] == "absent") {
        // Made in place: an empty optional<bool> copied into the result would
        // copy its unset value, which an optimised build warns of.
        return std::optional<std::optional<bool>>(std::in_place);
    }
    platform::UsageHint::Write(err, "pnc-privacysetup",
                               "--location-data takes true, false or absent, not " + arguments[1]);
    return std::nullopt;
}

void PeerCommand::Execute(PrivacysetupPeer& peer, const std::string& line, std::ostream& out, std::ostream& err) {
    std::istringstream words(line);
    std::string command;
    std::string value;
    std::string extra;
    // Words missing from the line leave their strings empty, and the tests below rely on that. A
    // third word lands in extra, so "location-data true now" is refused as unknown.
    words >> command >> value >> extra;
    if (command.empty()) {
        // A blank line gets no answer on either stream.
        return;
    }
    if (command == "location-data" && (value == "true" || value == "false") && extra.empty()) {
        if (peer.SetLocationData(value == "true")) {
            out << "location-data " << value << ' ' << peer.FirstGroupUri() << std::endl;
        } else {
            err << "pnc-privacysetup: no privacy group" << std::endl;
        }
    } else if (command == "remove" && value.empty()) {
        // An empty string means that nothing was removed; otherwise it is the URI the group had.
        const std::string removed = peer.RemoveFirstGroup();
        if (!removed.empty()) {
            out << "removed " << removed << std::endl;
        } else {
            err << "pnc-privacysetup: no privacy group" << std::endl;
        }
    } else if (command == "add" && value.empty()) {
        out << "added " << peer.AddGroup() << std::endl;
    } else {
        err << "pnc-privacysetup: unknown command: " << line << std::endl;
    }
}

}  // namespace pnc::privacysetup_peer
