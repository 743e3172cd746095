#pragma once

#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/skeleton/Service_provider.h"
#include "tools/pnc-someip/Answer_mode.h"
#include "tools/pnc-someip/Line_printer.h"
#include "tools/pnc-someip/Service_description.h"
#include "tools/pnc-someip/Signature_form.h"

namespace pnc::someip_tool {

// The tool serving the fields and events of a described service: it answers
// gets with the field's value and sets as the answer mode says, printing
// "set FIELD HEX" for each; in the echo mode a set value becomes the
// field's value, which the next get answers and subscribers receive, as a
// real field does. Given a signature form, each element of a signChallenges
// set is also printed as its signature (Signature_form). It follows commands
// read line by line:
//   update FIELD [ELEMENT...]   new value, sent to the subscribers ("updated FIELD")
//   send EVENT VALUE            one event sample ("sent EVENT")
//   quit
class Service_stub {
public:
    // Throws std::invalid_argument when the instance is not deployed, and for a signature form when the
    // service has no signChallenges field.
    Service_stub(const Service_description& description, const std::string& instance, Answer_mode answers,
                 std::optional<Signature_form> signatures, Line_printer& printer);

    // Gives each field its first value (no elements for fields not named), offers the service, prints
    // "offered SERVICE INSTANCE" and follows the commands until "quit" or the end of the input.
    // Returns the exit status.
    int Run(const std::map<std::string, std::vector<std::string>>& values, std::istream& commands);

private:
    void Answer(const std::vector<std::uint8_t>& request, const rin::com::someip::Reply_channel& reply) const;
    void Follow(const std::vector<std::string>& words);
    void PrintSignatures(const std::string& type, const std::vector<std::uint8_t>& request) const;

    const Service_description& m_description;
    std::string m_instance;
    Answer_mode m_answers;
    std::optional<Signature_form> m_signatures;
    Line_printer& m_printer;
    rin::com::someip::Service_provider m_provider;
};

}  // namespace pnc::someip_tool
