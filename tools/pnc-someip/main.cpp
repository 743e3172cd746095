// pnc-someip: the SOME/IP peer of the PnC process for tests and demos. It plays
// the other parties (charging side, AuthenticTime, Immobilizer,
// PlugAndChargeTrelAdapter, diagnostic event manager, diagnostic tester) over
// the deployment in PNC_ETC_DIR.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/proxy/Service_handle.h"
#include "platform/com/transport/Deployment.h"
#include "platform/settings/UsageHint.h"
#include "tools/pnc-someip/Answer_mode.h"
#include "tools/pnc-someip/Builtin_schema.h"
#include "tools/pnc-someip/Command_line.h"
#include "tools/pnc-someip/Line_printer.h"
#include "tools/pnc-someip/Schema.h"
#include "tools/pnc-someip/Service_client.h"
#include "tools/pnc-someip/Service_stub.h"
#include "tools/pnc-someip/Signature_form.h"
#include "tools/pnc-someip/Text_form.h"

namespace {

using namespace pnc::someip_tool;

// Shown for --help. The limits it states are kept elsewhere: the argument counts in CommandWords,
// the defaults in Run.
const char* const kUsage = R"(usage: pnc-someip [--instance ID] [--schema FILE]... [--timeout-ms MS] COMMAND ...
  services                               the services the tool can decode
  get SERVICE FIELD                      prints FIELD[i] ELEMENT lines
  set SERVICE FIELD [ELEMENT...]         sets the field, prints the answer
  subscribe SERVICE FIELD|EVENT [--count N]
                                         prints "subscribed NAME", then N samples
  call SERVICE METHOD [ARGUMENT...]      prints METHOD VALUE or METHOD done
  serve SERVICE [--value FIELD ELEMENT]... [--answer echo|error|never] [--delay-ms MS]
        [--signature der|rs]             serves the service; a set is stored, answered to the
                                         next get and sent to subscribers; commands on standard
                                         input: update FIELD [ELEMENT...], send EVENT VALUE, quit;
                                         --signature: each signChallenges set also as a line
                                         "signature DERHEX" (der: for openssl pkeyutl -verify
                                         after xxd -r -p) or "signature r=HEX s=HEX" (rs)
  init-monitor DTC REASON                calls InitMonitor of the DTC's diagnostic monitor
  watch-monitor DTC [--count N]          prints the DTC's MonitorAction samples
  read-did DID                           reads a data identifier (four hex digits)
SERVICE is a qualified name or an alias; FIELD, METHOD and EVENT may be numbers for
services the tool cannot decode (values in hex then). An ELEMENT is name=value,...
A DTC is a number: six hex digits (81A100), 0x and hex digits, or decimal (8495360).
--timeout-ms (10000) bounds the wait of get, set, call and subscribe.
The deployment is PNC_ETC_DIR/someip_deployment.json, local sockets are in
PNC_RUNTIME_DIR: give the tool the same settings as the process it talks to.
Exit status: 0 done, 1 failed, 2 usage error, 3 no answer (or fewer samples than
asked for) within the timeout.)";

// The alias of a data identifier's service: the prefix and four hex digits.
const std::string kDidPrefix = "DID_";

// The names, comma-separated, each without the prefix; "none" when there is none.
std::string Listed(const std::vector<std::string>& names, const std::string& prefix = "") {
    std::string listed;
    for (const auto& name : names) {
        // Each name must begin with the prefix, because its length is cut off unchecked: with
        // "DID_", "DID_12ab" is listed as "12ab".
        listed += (listed.empty() ? "" : ", ") + name.substr(prefix.size());
    }
    return listed.empty() ? "none" : listed;
}

// The aliases of the services the tool can decode that begin with `prefix`.
std::vector<std::string> Aliases(const Schema& schema, const std::string& prefix) {
    std::vector<std::string> aliases;
    for (const auto& service : schema.Services()) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix; an empty prefix takes every service.
        if (service.alias.rfind(prefix, 0) == 0) {
            aliases.push_back(service.alias);
        }
    }
    return aliases;
}

// The instance text of a diagnostic monitor's DTC.
std::string DtcInstance(const std::string& text) {
    // Six hex digits win over decimal: "81A100" gives "8495360", and "123456" is also read as hex
    // and gives "1193046". Longer digit strings such as "8495360" go to ParseNumber as decimal.
    const bool sixHexDigits =
        text.size() == 6 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    try {
        // The result is decimal text whichever form was typed, so that it can be compared with the
        // deployment's instance names. The width of 3 bytes limits a number to 16777215.
        return std::to_string(sixHexDigits ? std::stoul(text, nullptr, 16) : Text_form::ParseNumber(text, 3));
    } catch (const std::invalid_argument&) {
        throw Usage_error("\"" + text + "\" is no DTC number");
    }
}

// The words of a command that the tool knows, with the diagnostic commands turned into the calls and
// subscriptions they are; a command it does not know, or one with too few or too many words, is refused.
std::vector<std::string> CommandWords(std::vector<std::string> words, std::optional<std::string>& instance) {
    if (words.empty()) {
        throw Usage_error("no command");
    }
    const std::string& command = words[0];
    // The least and greatest number of words, counting the command itself, which is why the
    // message below subtracts one. SIZE_MAX stands for no upper limit, as set and call take a
    // varying number of values.
    const std::map<std::string, std::pair<std::size_t, std::size_t>> arities{
        {"services", {1, 1}},     {"get", {3, 3}},          {"set", {3, SIZE_MAX}},   {"subscribe", {3, 3}},
        {"call", {3, SIZE_MAX}},  {"serve", {2, 2}},        {"init-monitor", {3, 3}}, {"watch-monitor", {2, 2}},
        {"read-did", {2, 2}}};
    const auto arity = arities.find(command);
    if (arity == arities.end()) {
        throw Usage_error("unknown command " + command);
    }
    if (words.size() < arity->second.first || words.size() > arity->second.second) {
        throw Usage_error(command + " takes " + (arity->second.first == arity->second.second ? "" : "at least ") +
                          std::to_string(arity->second.first - 1) + " argument(s)");
    }
    if (command == "init-monitor") {
        // Replaces an instance given with --instance, since the DTC itself selects the monitor.
        instance = DtcInstance(words[1]);
        return {"call", "DiagnosticMonitor", "InitMonitor", words[2]};
    }
    if (command == "watch-monitor") {
        instance = DtcInstance(words[1]);
        return {"subscribe", "DiagnosticMonitor", "MonitorAction"};
    }
    if (command == "read-did") {
        // The services of data identifiers are named with lower-case hex digits.
        std::string did = words[1];
        // "12AB" becomes "12ab" and the alias "DID_12ab". The lambda takes unsigned char because
        // tolower is undefined for negative values.
        std::transform(did.begin(), did.end(), did.begin(), [](unsigned char c) { return std::tolower(c); });
        return {"call", kDidPrefix + did, "Read", ""};
    }
    return words;
}

// Refuses, before the deployment is read, a field, method or event that the service does not have, or a
// name where a service the tool cannot decode needs a number.
void CheckMember(const std::string& command, const std::string& service, const Service_description* description,
                 const std::string& member, const Schema& schema) {
    if (description == nullptr) {
        try {
            // Called only for its check; the number is dropped here and the member goes on as
            // text. Two bytes is the width of the method and event ids.
            Text_form::ParseNumber(member, 2);
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument(service + " is no service the tool can decode: give " + command +
                                        " a number, not " + member + "; it decodes " + Listed(Aliases(schema, "")));
        }
        return;
    }
    // The names the command can take, to be listed when the member is none of them.
    std::vector<std::string> names;
    if (command == "call") {
        for (const auto& method : description->methods) {
            names.push_back(method.name);
        }
    } else {
        // Events are offered only for subscribe, as get and set work on fields alone.
        for (const auto& field : description->fields) {
            names.push_back(field.name);
        }
        if (command == "subscribe") {
            for (const auto& event : description->events) {
                names.push_back(event.name);
            }
        }
    }
    // For a service the tool can decode only names match; a number is refused here even if it is
    // the id of a member.
    if (std::find(names.begin(), names.end(), member) != names.end()) {
        return;
    }
    const std::string kind = command == "call" ? "method" : command == "subscribe" ? "field or event" : "field";
    throw std::invalid_argument(description->alias + " has no " + kind + " " + member + "; it has " + Listed(names));
}

std::string ReadFile(const std::string& path) {
    // Opened in binary mode so that the bytes reach the schema parser without line-end conversion.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::invalid_argument("cannot read " + path);
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The deployed instance: the one named, else the first of the service.
rin::com::someip::Service_handle Target(const std::string& service, const std::optional<std::string>& instance) {
    const auto deployment = rin::com::someip::Deployment::Load();
    const auto candidates = deployment.FindAll(service);
    for (const auto& candidate : candidates) {
        // Without a requested instance the first candidate matches at once, so the order of the
        // deployment decides.
        if (!instance || candidate.instance == *instance) {
            return rin::com::someip::Service_handle(candidate);
        }
    }
    throw std::invalid_argument(service + (instance ? " instance " + *instance : std::string()) + " is not deployed in " +
                                deployment.Origin());
}

std::vector<std::string> From(const std::vector<std::string>& words, std::size_t first) {
    // "set SERVICE FIELD" has three words, so From(words, 3) gives an empty list instead of an
    // iterator past the end.
    return first < words.size() ? std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(first), words.end())
                                : std::vector<std::string>{};
}

int Run(const Command_line& line) {
    // Kept as a modifiable copy because CommandWords may put the DTC's instance into it.
    std::optional<std::string> instance = line.Option("--instance");
    const std::vector<std::string> words = CommandWords(line.Positional(), instance);
    const auto waitLimit = std::chrono::milliseconds(line.Number("--timeout-ms", 10000));
    Schema schema;
    // The built-in services go in first, then the schema files in the order of the command line.
    schema.Add(BuiltinSchema(), "built-in");
    for (const auto& file : line.Occurrences("--schema")) {
        schema.Add(ReadFile(file.front()), file.front());
    }
    Line_printer printer;
    // Answered from the schemas alone, so listing services works without a deployment.
    if (words[0] == "services") {
        for (const auto& service : schema.Services()) {
            printer.Print(service.alias + " " + service.name);
        }
        return 0;
    }
    const Service_description* description = schema.Find(words[1]);
    // Looks at the words as typed, because CommandWords has already turned read-did into a call.
    // Without this case CheckMember would ask for a method number, which makes no sense for a data
    // identifier.
    if (description == nullptr && line.Positional().front() == "read-did") {
        throw std::invalid_argument("the tool knows no data identifier " + line.Positional()[1] + "; it knows " +
                                    Listed(Aliases(schema, kDidPrefix), kDidPrefix));
    }
    // A service the tool cannot decode goes by the name as typed, so it must be the qualified name
    // the deployment uses.
    const std::string serviceName = description ? description->name : words[1];
    if (words[0] == "serve") {
        if (description == nullptr) {
            throw std::invalid_argument("serve needs a service the tool can decode, not " + words[1]);
        }
        std::map<std::string, std::vector<std::string>> values;
        for (const auto& value : line.Occurrences("--value")) {
            // Repeated options for one field add up in order: "--value f a --value f b" gives f
            // the elements {"a", "b"}. Whether f exists is checked by the stub's Run.
            values[value[0]].push_back(value[1]);
        }
        const auto answers = Answer_mode::Parse(line.Option("--answer").value_or("echo"),
                                                std::chrono::milliseconds(line.Number("--delay-ms", 0)));
        std::optional<Signature_form> signatures;
        if (const auto form = line.Option("--signature")) {
            signatures = Signature_form::Parse(*form);
        }
        // The stub keeps references to the description, which belongs to schema, and to the
        // printer; both are locals of this function and outlast it.
        Service_stub stub(*description, instance.value_or(Target(serviceName, std::nullopt).Deployment().instance),
                          answers, signatures, printer);
        return stub.Run(values, std::cin);
    }
    // Comes after the serve branch because serve has only two words, while every command left has
    // a member in words[2].
    CheckMember(words[0], words[1], description, words[2], schema);
    Service_client client(Target(serviceName, instance), description, printer, waitLimit);
    if (words[0] == "get") {
        return client.Get(words[2]);
    }
    if (words[0] == "set") {
        return client.Set(words[2], From(words, 3));
    }
    if (words[0] == "subscribe") {
        return client.Subscribe(words[2], line.Number("--count", 1));
    }
    // Only call is left, since CommandWords refuses unknown commands; init-monitor and read-did
    // arrive here too.
    return client.Call(words[2], From(words, 3));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Command_line line(argc, argv);
        // Looked at before Run, which would refuse a line without a command.
        if (line.Has("--help")) {
            std::cout << kUsage << std::endl;
            return 0;
        }
        return Run(line);
    } catch (const Usage_error& error) {
        pnc::platform::UsageHint::Write(std::cerr, "pnc-someip", error.what());
        return pnc::platform::UsageHint::kStatus;
    } catch (const std::exception& error) {
        std::cerr << "pnc-someip: " << error.what() << std::endl;
        return 1;
    }
}
