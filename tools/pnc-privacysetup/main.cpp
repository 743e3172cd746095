// pnc-privacysetup: the vehicle's privacy-setup web service for tests and
// demos; see PeerCommand.h for its command line and commands.
#include <iostream>
#include <string>
#include <vector>

#include "tools/pnc-privacysetup/PeerCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return pnc::privacysetup_peer::PeerCommand().Run(arguments, std::cin, std::cout, std::cerr);
}
