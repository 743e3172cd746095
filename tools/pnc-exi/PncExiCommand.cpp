/*
 * Runs the pnc-exi command line: two commands read an EXI message from a file and print it as
 * text, the third issues a contract response and writes it as binary. run() picks the command and
 * handles the file commands itself, while respond() parses its own options. The file commands
 * share decode_file(), which puts a size-capped read in front of the decoder. Helpers throw, and
 * the two entry points turn exceptions into one escaped line and an exit status. Results are
 * complete in memory before the output stream is touched.
 */
#include "tools/pnc-exi/PncExiCommand.h"

#include <sys/stat.h>

#include <botan/hex.h>
#include <botan/system_rng.h>
#include <botan/x509cert.h>
#include <boost/property_tree/xml_parser.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "exi/ExiDecoder.h"
#include "exi/SharedGrammars.h"
#include "exi/SignedParts.h"
#include "platform/settings/UsageHint.h"
#include "tools/pnc-exi/ContractBackend.h"
#include "tools/pnc-provision/Provisioner.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::tools {
namespace {

const char* const kUsage =
    "usage: pnc-exi decode FILE | pnc-exi fragments FILE\n"
    "       pnc-exi response --pki DIR (--token DIR | --vehicle-cert FILE) [--emaid TEXT] [--break FAULT]\n"
    "  decode FILE     the CertificateInstallationRes (EXI) in FILE as XML\n"
    "  fragments FILE  its re-encoded signed fragments and SignedInfo, one \"<element> <hex>\" line each\n"
    "  response        the contract backend of the test PKI in --pki DIR (a token folder's pki/): a new\n"
    "                  contract key and certificate (under MO Sub-CA 2), the key encrypted for the vehicle\n"
    "                  certificate, in a CertificateInstallationRes (EXI) signed by the CPS leaf, written\n"
    "                  to standard output; the vehicle certificate is the one the process uses in the\n"
    "                  token of the pnc-provision folder --token DIR (also after a renewal), or FILE\n"
    "    --emaid TEXT  the contract's eMAID and common name, 14 or 15 characters (default\n"
    "                  DEPNCC123456789)\n"
    "    --break FAULT a response the vehicle must refuse, as the contract element then shows:\n"
    "                  wrong-vehicle-key (failedDecryptPrivKey), flipped-signature (failedInvalidSignature),\n"
    "                  expired-chain (failedInvalidContractCertChain), unknown-root (failedInvalidCpsChain)\n"
    "Exit status: 0 done, 1 failed (one line on standard error), 2 usage error.\n";

// Returns the whole content or throws a bare reason without the file name, because run() puts the
// name in front of the message. An empty file is refused here rather than passed to the decoder.
std::vector<std::uint8_t> read_file(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        throw std::runtime_error(std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        throw std::runtime_error("is a directory");
    }
    // Only a regular file has a size worth trusting beforehand. A pipe or device passes this test
    // and is held to the cap by the bounded read below.
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > PncExiCommand::kMaxFileBytes) {
        throw std::runtime_error(std::to_string(info.st_size) + " bytes, more than the " +
                        std::to_string(PncExiCommand::kMaxFileBytes) + " a message may have");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error(std::strerror(errno));
    }
    // Read no further than the cap, also from a file whose size is not known beforehand.
    std::vector<std::uint8_t> bytes(PncExiCommand::kMaxFileBytes + 1);
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so
    // only badbit counts as a read error and gcount() gives the real length.
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (stream.bad()) {
        throw std::runtime_error("cannot be read");
    }
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    // The buffer holds one byte more than the cap, so 1048576 bytes are accepted, while a count of
    // 1048577 shows that the input is too long.
    if (bytes.size() > PncExiCommand::kMaxFileBytes) {
        throw std::runtime_error("more than the " + std::to_string(PncExiCommand::kMaxFileBytes) + " bytes a message may have");
    }
    if (bytes.empty()) {
        throw std::runtime_error("is empty");
    }
    return bytes;
}

// Adds the file name to the error, since respond() reports failures without naming a file.
Botan::X509_Certificate read_certificate(const std::string& file) {
    try {
        return Botan::X509_Certificate(file);
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot read the vehicle certificate " + file + ": " + error.what());
    }
}

boost::property_tree::ptree decode_file(const std::string& file) {
    return pnc_common::ExiDecoder().decode(read_file(file), pnc_common::SharedGrammars::message());
}

// The codec's texts may quote bytes of the message: anything but printable
// ASCII is written as \xHH, so that the error stays one readable line.
std::string printable(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative; the cast keeps it in 0 to
        // 255 for the range test and for two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped as well, to \x5c, so a literal "\x41" in the text cannot be
        // confused with an escape written here.
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            escaped += c;
        } else {
            // Room for the backslash, the x, two digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            escaped += hex;
        }
    }
    return escaped;
}

}  // namespace

// Returns the process exit status. Help is recognised only as the sole argument: "decode --help"
// takes "--help" as the name of a file.
int PncExiCommand::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    // Branches off before the argument count is checked, because this command takes option pairs
    // instead of one FILE.
    if (!arguments.empty() && arguments[0] == "response") {
        return respond(std::vector<std::string>(arguments.begin() + 1, arguments.end()), out, err);
    }
    if (arguments.empty()) {
        platform::UsageHint::Write(err, "pnc-exi", "no command given");
        return platform::UsageHint::kStatus;
    }
    if (arguments[0] != "decode" && arguments[0] != "fragments") {
        platform::UsageHint::Write(err, "pnc-exi", "unknown command \"" + printable(arguments[0]) + "\"");
        return platform::UsageHint::kStatus;
    }
    if (arguments.size() != 2) {
        platform::UsageHint::Write(err, "pnc-exi", arguments[0] + " takes one FILE");
        return platform::UsageHint::kStatus;
    }
    const std::string& file = arguments[1];
    try {
        // Built whole before anything is written: a failure leaves no partial output.
        const std::string output = arguments[0] == "decode" ? decode_to_xml(file) : fragment_lines(file);
        out << output;
        out.flush();
        return 0;
    } catch (const std::exception& error) {
        err << "pnc-exi: " << printable(file) << ": " << printable(error.what()) << "\n";
        return 1;
    }
}

// Works in two stages with different exit statuses: the first try block checks the options and
// gives a usage error, the second loads keys, issues and writes, and gives 1 on failure. Nothing
// is loaded until all options have been checked.
int PncExiCommand::respond(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::map<std::string, std::string> options;
    // Options come in pairs of name and value. With "--pki DIR --token" the last round has i = 2
    // and i + 1 equal to the size of 3, so the missing value is caught before it is read. A
    // repeated option is refused too, so no value silently replaces an earlier one.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& option = arguments[i];
        const bool known = option == "--pki" || option == "--token" || option == "--vehicle-cert" ||
                           option == "--emaid" || option == "--break";
        if (!known || i + 1 == arguments.size() || options.count(option) != 0) {
            platform::UsageHint::Write(err, "pnc-exi",
                                       "response: " + (known ? "give " + option + " one value"
                                                             : "unexpected argument \"" + printable(option) + "\""));
            return platform::UsageHint::kStatus;
        }
        options[option] = arguments[i + 1];
    }
    const std::string emaid = options.count("--emaid") ? options["--emaid"] : provisioning::TestPki::kContractEmaid;
    ResponseFault fault = ResponseFault::none;
    try {
        if (options.count("--pki") == 0) {
            throw std::invalid_argument("no --pki DIR given");
        }
        // Each count is 0 or 1, so equal counts mean that both sources or neither were given.
        if (options.count("--token") == options.count("--vehicle-cert")) {
            throw std::invalid_argument("give either --token DIR or --vehicle-cert FILE");
        }
        // Text that printable() would change contains an unprintable byte or a backslash, so
        // comparing the two refuses both. The default eMAID goes through the same check.
        if (emaid.size() < 14 || emaid.size() > 15 || printable(emaid) != emaid) {
            throw std::invalid_argument("an eMAID has 14 or 15 printable characters, not \"" + emaid + "\"");
        }
        if (options.count("--break") != 0) {
            // A std::invalid_argument thrown for the fault name is reported as a usage error, like
            // the checks above.
            fault = ContractBackend::ParseFault(options["--break"]);
        }
    } catch (const std::invalid_argument& error) {
        platform::UsageHint::Write(err, "pnc-exi", "response: " + printable(error.what()));
        return platform::UsageHint::kStatus;
    }
    try {
        const provisioning::TestPki pki = provisioning::TestPki::Load(options["--pki"]);
        const Botan::X509_Certificate vehicle = options.count("--token")
                                                    ? provisioning::Provisioner(options["--token"]).VehicleCertificate()
                                                    : read_certificate(options["--vehicle-cert"]);
        Botan::System_RNG rng;
        // Issue() returns the finished message before the first byte is written, so a failure up
        // to here leaves the output empty.
        const IssuedContract issued = ContractBackend(pki, rng).Issue(vehicle, emaid, fault);
        out.write(reinterpret_cast<const char*>(issued.exi.data()), static_cast<std::streamsize>(issued.exi.size()));
        out.flush();
        return 0;
    } catch (const std::exception& error) {
        err << "pnc-exi: response: " << printable(error.what()) << "\n";
        return 1;
    }
}

// Renders the decoded tree with two spaces of indentation per level. Exceptions from reading or
// decoding pass through to run().
std::string PncExiCommand::decode_to_xml(const std::string& file) {
    std::ostringstream xml;
    boost::property_tree::write_xml(xml, decode_file(file),
                                    boost::property_tree::xml_writer_make_settings<std::string>(' ', 2));
    return xml.str();
}

// Decodes the message and encodes its signed parts again, one line for each part in the order
// encode() returns them. The hex is lower case: the octets 80 9A appear as "809a" after the
// element name and a space.
std::string PncExiCommand::fragment_lines(const std::string& file) {
    std::string lines;
    for (const pnc_common::SignedParts::Part& part : pnc_common::SignedParts::encode(decode_file(file))) {
        lines += part.first + " " + Botan::hex_encode(part.second, false) + "\n";
    }
    return lines;
}

}  // namespace pnc::tools
