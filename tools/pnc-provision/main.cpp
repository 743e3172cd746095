// pnc-provision DIR: a SoftHSM2 token folder with a test PKI and the initial
// trust anchor installed; run again, it changes nothing.
#include <exception>
#include <iostream>

#include "tools/pnc-provision/Provisioner.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pnc-provision DIR\n"
                     "  creates, where absent, DIR/softhsm2.conf (tokens in DIR/tokens), DIR/pin (mode 0600),\n"
                     "  a token labelled \"pnc\" with that PIN, the test PKI in DIR/pki and the initial trust\n"
                     "  anchor objects 1_10 to 1_15 in the token\n";
        return 2;
    }
    try {
        pnc::provisioning::Provisioner provisioner(argv[1]);
        provisioner.Run(std::cout);
        std::cout << "use it with: SOFTHSM2_CONF=" << provisioner.Folder().ConfigPath()
                  << " PNC_TOKEN_PIN_FILE=" << provisioner.Folder().PinPath() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "pnc-provision: " << e.what() << '\n';
        return 1;
    }
}
