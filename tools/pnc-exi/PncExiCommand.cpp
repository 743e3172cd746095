#include "tools/pnc-exi/PncExiCommand.h"

#include <botan/hex.h>
#include <boost/property_tree/xml_parser.hpp>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "exi/ExiDecoder.h"
#include "exi/SharedGrammars.h"
#include "exi/SignedParts.h"

namespace pnc::tools {
namespace {

const char* const kUsage = "usage: pnc-exi decode FILE | pnc-exi fragments FILE";

std::vector<std::uint8_t> read_file(const std::string& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("pnc-exi: cannot read " + file);
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw std::runtime_error("pnc-exi: cannot read " + file);
    }
    return bytes;
}

boost::property_tree::ptree decode_file(const std::string& file) {
    return pnc_common::ExiDecoder().decode(read_file(file), pnc_common::SharedGrammars::message());
}

}  // namespace

int PncExiCommand::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const {
    if (arguments.size() != 2 || (arguments[0] != "decode" && arguments[0] != "fragments")) {
        err << kUsage << "\n";
        return 2;
    }
    try {
        // Built whole before anything is written: a failure leaves no partial output.
        const std::string output =
            arguments[0] == "decode" ? decode_to_xml(arguments[1]) : fragment_lines(arguments[1]);
        out << output;
        out.flush();
        return 0;
    } catch (const std::exception& error) {
        err << error.what() << "\n";
        return 1;
    }
}

std::string PncExiCommand::decode_to_xml(const std::string& file) {
    std::ostringstream xml;
    boost::property_tree::write_xml(xml, decode_file(file),
                                    boost::property_tree::xml_writer_make_settings<std::string>(' ', 2));
    return xml.str();
}

std::string PncExiCommand::fragment_lines(const std::string& file) {
    std::string lines;
    for (const pnc_common::SignedParts::Part& part : pnc_common::SignedParts::encode(decode_file(file))) {
        lines += part.first + " " + Botan::hex_encode(part.second, false) + "\n";
    }
    return lines;
}

}  // namespace pnc::tools
