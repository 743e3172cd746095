// pnc-provision DIR [--seed ITEM]... [--vehicle-key KEY.pem]: a SoftHSM2 token
// folder with a test PKI and the initial trust anchor installed, and test
// credentials seeded for demos; run again, it makes whole what an earlier run
// cut short and changes nothing else but the vehicle key it is given.
// pnc-provision --list DIR shows the token's objects.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/faults/WriteFaultPoint.h"
#include "platform/settings/UsageHint.h"
#include "tools/pnc-provision/Provisioner.h"
#include "tools/pnc-provision/SeedItem.h"
#include "tools/pnc-provision/VehicleKeyFile.h"

namespace {

const char* const kUsage =
    "usage: pnc-provision DIR [--seed ITEM]... [--vehicle-key KEY.pem]\n"
    "       pnc-provision --list DIR\n"
    "       pnc-provision --help\n"
    "  creates, where absent, DIR/softhsm2.conf (tokens in DIR/tokens), DIR/pin (mode 0600),\n"
    "  a token labelled \"pnc\" with that PIN, the test PKI in DIR/pki and the initial trust\n"
    "  anchor objects 1_10 to 1_15 in the token, and DIR/rest-secret (mode 0600), the secret\n"
    "  that clients of the process's REST servers present (PNC_REST_SECRET_FILE); run again, it\n"
    "  makes whole what an earlier run cut short (an empty or cut file, the *.tmp file of an\n"
    "  unfinished write, a PKI missing roles, a token without its user PIN, a half-made token\n"
    "  folder), one \"mended\" line each; a PIN that does not open the token is refused, naming\n"
    "  the ways out\n"
    "  --seed ITEM (repeatable) adds test credentials of the test PKI where absent:\n"
    "    vehicle       the vehicle certificate and key (5_70, 5_80)\n"
    "    contract:N    the contract chain and key in contract slot N, 0 to 9 (5_3N .. 5_6N)\n"
    "    v2g-root:N    the V2G Root CA in V2G root slot N, 1 to 5 (5_2N)\n"
    "    pe-root:N     the MO Root CA in PE root slot N, 1 to 5 (5_1N)\n"
    "  --vehicle-key KEY.pem  the unencrypted P-256 key of the file (PKCS#8, or SEC1 \"EC PRIVATE\n"
    "    KEY\" as openssl ecparam -genkey writes) as the vehicle private\n"
    "    key (5_80) and a vehicle certificate for it from the test PKI's OEM Sub-CA 2 (5_70),\n"
    "    replacing those there, staged in DIR/vehicle-key-replacement.pem until the token holds them\n"
    "  --list DIR  the objects of the token in DIR, changing nothing: label as the process names\n"
    "    it (\"1_10\"), class, and for keys whether they are sensitive and extractable\n"
    "  a second run on DIR waits for the first; a DIR whose softhsm2.conf names another folder's\n"
    "  token folder is refused as a copy, and a pnc-app data folder is refused naming DIR/token;\n"
    "  the token is changed only while no pnc-app runs on it (else status 1: stop pnc-app first);\n"
    "  --list reads a private copy of the token folder and so works beside a running pnc-app\n"
#ifdef PNC_FAULT_POINTS
    "  PNC_TEST_EXIT_AFTER_WRITE=N  test setting: end with status 86 right after the Nth file or\n"
    "    token write, as a kill there would end it\n"
#endif
    "Exit status: 0 done, 1 failed, 2 usage error.\n";

// The line a stop by signal writes; made before the handler can run, which
// may only make async-signal-safe calls.
std::string g_interrupted;

extern "C" void SayInterruptedAndStop(int signal) {
    const ssize_t written = ::write(STDERR_FILENO, g_interrupted.data(), g_interrupted.size());
    static_cast<void>(written);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A run stopped by Ctrl-C, a closed terminal or SIGTERM says that the folder
// may be unfinished and how to finish it, instead of ending in silence.
void SayWhenInterrupted(const std::string& directory) {
    g_interrupted = "pnc-provision: stopped before " + directory + " was whole: run pnc-provision " + directory +
                    " again (scripts/run does) to finish it, which also removes the *.tmp files of unfinished "
                    "writes\n";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // One that whoever started the tool ignores, as a shell does SIGINT for a job in the background, stays so.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::signal(signal, SayInterruptedAndStop);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory;
    std::vector<pnc::provisioning::SeedItem> items;
    std::string vehicle_key_file;
    bool list = false;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--help" || argument == "-h") {
                std::cout << kUsage;
                return 0;
            }
            const bool last = i + 1 == argc;
            if (argument == "--list" && !list) {
                list = true;
            } else if (argument == "--seed" && last) {
                throw std::invalid_argument("--seed needs an item: vehicle, contract:N, v2g-root:N or pe-root:N");
            } else if (argument == "--seed") {
                items.push_back(pnc::provisioning::SeedItem::Parse(argv[++i]));
            } else if (argument == "--vehicle-key" && last) {
                throw std::invalid_argument("--vehicle-key needs a key file (KEY.pem)");
            } else if (argument == "--vehicle-key" && vehicle_key_file.empty()) {
                vehicle_key_file = argv[++i];
            } else if (directory.empty() && !argument.empty() && argument[0] != '-') {
                directory = argument;
            } else {
                throw std::invalid_argument("unexpected argument \"" + argument + "\"");
            }
        }
        if (directory.empty()) {
            throw std::invalid_argument("no token folder given");
        }
        if (list && (!items.empty() || !vehicle_key_file.empty())) {
            throw std::invalid_argument("--list changes nothing: it takes no --seed or --vehicle-key");
        }
    } catch (const std::invalid_argument& e) {
        pnc::platform::UsageHint::Write(std::cerr, "pnc-provision", e.what());
        return pnc::platform::UsageHint::kStatus;
    }
    try {
        if (list) {
            pnc::provisioning::Provisioner(directory).List(std::cout);
            return 0;
        }
        // Read before anything is made, so that a bad key file leaves the folder as it was.
        const auto vehicle_key =
            vehicle_key_file.empty() ? nullptr : pnc::provisioning::VehicleKeyFile::Load(vehicle_key_file);
        const pnc::platform::WriteFaultPoint::Change writes;
        pnc::provisioning::Provisioner provisioner(directory);
        SayWhenInterrupted(provisioner.Folder().Directory());
        provisioner.Run(std::cout);
        provisioner.Seed(items, vehicle_key.get(), std::cout);
        std::cout << "use it with: SOFTHSM2_CONF=" << provisioner.Folder().ConfigPath()
                  << " PNC_TOKEN_PIN_FILE=" << provisioner.Folder().PinPath()
                  << " PNC_REST_SECRET_FILE=" << provisioner.Folder().RestSecretPath() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "pnc-provision: " << e.what() << '\n';
        return 1;
    }
}
