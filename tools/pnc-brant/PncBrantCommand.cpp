/*
 * Reads the command line, runs one of two commands and turns the outcome into an exit status. Run
 * chooses by the first argument and passes the rest to RootCa or Show, which report trouble by
 * throwing; the handlers in Run write the message to `err` and pick the status. RootCa gathers its
 * options first, then reads certificates, fills in defaults, loads the PKI and signs. It writes to
 * `out` last, so a failure before that leaves no partial container there.
 */
#include "tools/pnc-brant/PncBrantCommand.h"

#include <botan/auto_rng.h>
#include <botan/uuid.h>
#include <botan/x509cert.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/settings/UsageHint.h"
#include "tools/pnc-brant/ContainerReport.h"
#include "tools/pnc-brant/RootCaContainer.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::brant {
namespace {

const char* const kUsage =
    "usage: pnc-brant rootca --pki DIR [--cid ID] [--ts TS] [--alg ALG] [--v2g FILE.der]... [--pe FILE.der]...\n"
    "         writes a root CA container signed by DIR's container signer to standard output\n"
    "         (cid: a new UUID, ts: the current UTC time, alg: ES256 unless given)\n"
    "       pnc-brant show FILE\n"
    "         prints the header, the payload and whether the signature verifies with the first x5c key\n"
    "       pnc-brant --help\n"
    "Exit status: 0 done, 1 failed (also: show of a container whose signature does not verify),\n"
    "2 usage error.\n";

// Errors of the command line itself, answered with where the usage is.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    // Copies the octets unchanged, which DER needs; the stream is opened as binary for the same
    // reason.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

RootCaContainer::Der ReadCertificate(const std::string& path) {
    const std::string content = ReadFile(path);
    RootCaContainer::Der der(content.begin(), content.end());
    try {
        // Parsed only for the exception it throws on unreadable content. The caller gets the
        // file's own octets, not a new encoding.
        Botan::X509_Certificate certificate(der);
    } catch (const std::exception& e) {
        throw std::runtime_error(path + " is not a DER certificate: " + e.what());
    }
    return der;
}

std::string CurrentUtcTime() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    // Gives text such as 2024-05-01T08:30:00Z, 20 characters and the terminator, which fits the 32
    // of the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

RootCaContainer::Der Der(const Botan::X509_Certificate& certificate) { return certificate.BER_encode(); }

}  // namespace

int PncBrantCommand::Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const {
    try {
        // Help is recognised only as the sole argument; "--help show" ends as an unknown command.
        if (arguments.size() == 1 && (arguments.front() == "--help" || arguments.front() == "-h")) {
            out << kUsage;
            return 0;
        }
        if (arguments.empty()) {
            throw UsageError("no command given");
        }
        const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        if (arguments.front() == "rootca") {
            return RootCa(rest, out);
        }
        if (arguments.front() == "show") {
            return Show(rest, out);
        }
        throw UsageError("unknown command \"" + arguments.front() + "\"");
    } catch (const UsageError& e) {
        // This handler must stand before the general one, which would otherwise catch UsageError
        // too and give status 1.
        platform::UsageHint::Write(err, "pnc-brant", e.what());
        return platform::UsageHint::kStatus;
    } catch (const std::exception& e) {
        err << "pnc-brant: " << e.what() << '\n';
    }
    // Reached only after the general handler above, since the other paths return.
    return 1;
}

int PncBrantCommand::RootCa(const std::vector<std::string>& arguments, std::ostream& out) {
    std::string pkiDirectory;
    std::vector<std::string> v2gFiles;
    std::vector<std::string> peFiles;
    RootCaContainer container;
    // Flags rather than a test for empty text, so that --cid "" or --ts "" puts an empty value
    // into the container instead of the default.
    bool cidGiven = false;
    bool tsGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Options come in pairs with a value, and this is tested before the name is known: "rootca
        // foo" is told that "foo" needs a value, not that it is unexpected.
        if (i + 1 == arguments.size()) {
            throw UsageError("\"" + option + "\" needs a value");
        }
        // Steps past the value, which is taken as it stands: "--cid --ts" sets the id to "--ts".
        // When a single-valued option is repeated, the last one counts, while --v2g and --pe add
        // up in the order given.
        const std::string& value = arguments[++i];
        if (option == "--pki") {
            pkiDirectory = value;
        } else if (option == "--cid") {
            container.cid = value;
            cidGiven = true;
        } else if (option == "--ts") {
            container.ts = value;
            tsGiven = true;
        } else if (option == "--alg") {
            container.alg = value;
        } else if (option == "--v2g") {
            v2gFiles.push_back(value);
        } else if (option == "--pe") {
            peFiles.push_back(value);
        } else {
            throw UsageError("unexpected argument \"" + option + "\"");
        }
    }
    if (pkiDirectory.empty()) {
        throw UsageError("rootca needs --pki DIR");
    }
    // Files are read only after the whole command line has been accepted, so a usage error is
    // reported before an unreadable file.
    for (const auto& file : v2gFiles) {
        container.v2g_roots.push_back(ReadCertificate(file));
    }
    for (const auto& file : peFiles) {
        container.pe_roots.push_back(ReadCertificate(file));
    }
    if (!cidGiven) {
        Botan::AutoSeeded_RNG rng;
        container.cid = Botan::UUID(rng).to_string();
    }
    if (!tsGiven) {
        container.ts = CurrentUtcTime();
    }
    using provisioning::PkiRole;
    const auto pki = provisioning::TestPki::Load(pkiDirectory);
    // The signer has to come first and match the key used below, because ContainerReport checks a
    // container with the first certificate's key.
    container.signer_chain = {Der(pki.Certificate(PkiRole::ContainerSigner)), Der(pki.Certificate(PkiRole::OemSubCa1))};
    out << container.Write(pki.Key(PkiRole::ContainerSigner));
    return 0;
}

int PncBrantCommand::Show(const std::vector<std::string>& arguments, std::ostream& out) {
    if (arguments.size() != 1) {
        throw UsageError("show needs exactly one FILE");
    }
    // A line end after the container falls into the signature part, where decoding skips it. White
    // space within the first two parts is skipped in decoding too, but it counts in the text that
    // is verified.
    const ContainerReport report = ContainerReport::Of(ReadFile(arguments.front()));
    out << report.text;
    return report.signature_ok ? 0 : 1;
}

}  // namespace pnc::brant
