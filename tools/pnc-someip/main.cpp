// pnc-someip: the SOME/IP peer of the PnC process for tests and demos. It plays
// the other parties (charging side, AuthenticTime, Immobilizer,
// PlugAndChargeTrelAdapter, diagnostic event manager, diagnostic tester) over
// the deployment in PNC_ETC_DIR.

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
#include "tools/pnc-someip/Answer_mode.h"
#include "tools/pnc-someip/Builtin_schema.h"
#include "tools/pnc-someip/Command_line.h"
#include "tools/pnc-someip/Line_printer.h"
#include "tools/pnc-someip/Schema.h"
#include "tools/pnc-someip/Service_client.h"
#include "tools/pnc-someip/Service_stub.h"

namespace {

using namespace pnc::someip_tool;

const char* const kUsage = R"(usage: pnc-someip [--instance ID] [--schema FILE]... [--timeout-ms MS] COMMAND ...
  services                               the services the tool can decode
  get SERVICE FIELD                      prints FIELD[i] ELEMENT lines
  set SERVICE FIELD [ELEMENT...]         sets the field, prints the answer
  subscribe SERVICE FIELD|EVENT [--count N]
                                         prints "subscribed NAME", then N samples
  call SERVICE METHOD [ARGUMENT...]      prints METHOD VALUE or METHOD done
  serve SERVICE [--value FIELD ELEMENT]... [--answer echo|error|never] [--delay-ms MS]
                                         serves the service; commands on standard input:
                                         update FIELD [ELEMENT...], send EVENT VALUE, quit
  init-monitor DTC REASON                calls InitMonitor of the DTC's diagnostic monitor
  watch-monitor DTC [--count N]          prints the DTC's MonitorAction samples
  read-did DID                           reads a data identifier (four hex digits)
SERVICE is a qualified name or an alias; FIELD, METHOD and EVENT may be numbers for
services the tool cannot decode (values in hex then). An ELEMENT is name=value,...
Exit status: 0 done, 1 failed, 2 fewer samples than asked for within the timeout.)";

std::string ReadFile(const std::string& path) {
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
        if (!instance || candidate.instance == *instance) {
            return rin::com::someip::Service_handle(candidate);
        }
    }
    throw std::invalid_argument(service + (instance ? " instance " + *instance : std::string()) + " is not deployed in " +
                                deployment.Origin());
}

std::vector<std::string> From(const std::vector<std::string>& words, std::size_t first) {
    return first < words.size() ? std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(first), words.end())
                                : std::vector<std::string>{};
}

int Run(const Command_line& line) {
    Schema schema;
    schema.Add(BuiltinSchema(), "built-in");
    for (const auto& file : line.Occurrences("--schema")) {
        schema.Add(ReadFile(file.front()), file.front());
    }
    std::vector<std::string> words = line.Positional();
    if (words.empty()) {
        std::cerr << kUsage << std::endl;
        return 1;
    }
    std::optional<std::string> instance = line.Option("--instance");
    // The diagnostic commands are calls of their services with the arguments filled in.
    if (words[0] == "init-monitor" && words.size() == 3) {
        instance = words[1];
        words = {"call", "DiagnosticMonitor", "InitMonitor", words[2]};
    } else if (words[0] == "watch-monitor" && words.size() == 2) {
        instance = words[1];
        words = {"subscribe", "DiagnosticMonitor", "MonitorAction"};
    } else if (words[0] == "read-did" && words.size() == 2) {
        words = {"call", "DID_" + words[1], "Read", ""};
    }
    Line_printer printer;
    if (words[0] == "services") {
        for (const auto& service : schema.Services()) {
            printer.Print(service.alias + " " + service.name);
        }
        return 0;
    }
    if (words.size() < 2) {
        std::cerr << kUsage << std::endl;
        return 1;
    }
    const Service_description* description = schema.Find(words[1]);
    const std::string serviceName = description ? description->name : words[1];
    if (words[0] == "serve") {
        if (description == nullptr) {
            throw std::invalid_argument("serve needs a service the tool can decode, not " + words[1]);
        }
        std::map<std::string, std::vector<std::string>> values;
        for (const auto& value : line.Occurrences("--value")) {
            values[value[0]].push_back(value[1]);
        }
        const auto answers = Answer_mode::Parse(line.Option("--answer").value_or("echo"),
                                                std::chrono::milliseconds(line.Number("--delay-ms", 0)));
        Service_stub stub(*description, instance.value_or(Target(serviceName, std::nullopt).Deployment().instance),
                          answers, printer);
        return stub.Run(values, std::cin);
    }
    if (words.size() < 3) {
        std::cerr << kUsage << std::endl;
        return 1;
    }
    Service_client client(Target(serviceName, instance), description, printer,
                          std::chrono::milliseconds(line.Number("--timeout-ms", 10000)));
    if (words[0] == "get" && words.size() == 3) {
        return client.Get(words[2]);
    }
    if (words[0] == "set") {
        return client.Set(words[2], From(words, 3));
    }
    if (words[0] == "subscribe" && words.size() == 3) {
        return client.Subscribe(words[2], line.Number("--count", 1));
    }
    if (words[0] == "call") {
        return client.Call(words[2], From(words, 3));
    }
    std::cerr << kUsage << std::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(Command_line(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << "pnc-someip: " << error.what() << std::endl;
        return 1;
    }
}
