/*
 * Reads the JSON deployment text and turns it into a list of service descriptions that have passed
 * every check made here. Load fetches the file and hands its text to Parse, which reads the
 * layer-wide limits first and then each service entry, copying those limits into every entry. The
 * helpers above them share one convention: they throw std::invalid_argument with a `where` prefix
 * that names the file and, within the list, the entry. The first fault ends parsing, so a caller
 * gets a complete deployment or none. Find and FindAll then search the finished list.
 */
#include "platform/com/transport/Deployment.h"

#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/com/transport/Message.h"
#include "platform/settings/RegularFile.h"
#include "platform/settings/Settings.h"

namespace rin::com::someip {
namespace {

using nlohmann::json;

// A deployment names a few dozen services; one far larger is no deployment.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// Expects a JSON object, which both callers check beforehand; for an array, items() would yield
// the indices as keys.
void RefuseUnknownKeys(const json& object, const std::set<std::string>& known, const std::string& where) {
    for (const auto& item : object.items()) {
        if (known.count(item.key()) == 0) {
            throw std::invalid_argument(where + ": unknown key \"" + item.key() + "\"");
        }
    }
}

// An absent key yields `fallback` without a range check, so a caller may pass one outside the
// range. A present key must fit: the JSON library keeps -1 as a signed number and 5.0 as a
// floating-point one, so both are refused here, as is null, before any conversion could wrap or
// truncate them.
std::uint64_t Unsigned(const json& object, const char* key, std::uint64_t fallback, std::uint64_t low,
                       std::uint64_t high, const std::string& where) {
    if (!object.contains(key)) {
        return fallback;
    }
    const json& value = object.at(key);
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() < low || value.get<std::uint64_t>() > high) {
        throw std::invalid_argument(where + ": \"" + key + "\" must be a number from " + std::to_string(low) +
                                    " to " + std::to_string(high));
    }
    return value.get<std::uint64_t>();
}

std::string Text(const json& object, const char* key, const std::string& where) {
    if (!object.contains(key) || !object.at(key).is_string() || object.at(key).get<std::string>().empty()) {
        throw std::invalid_argument(where + ": \"" + key + "\" must be a non-empty text");
    }
    return object.at(key).get<std::string>();
}

// Four octal digits of which the first is 0, so the result lies between 0 and 0777 and cannot
// carry the set-id or sticky bits. "0600" becomes 6 * 64 = 384, read and write for the owner
// alone, which is also the default.
mode_t SocketMode(const json& object, const std::string& where) {
    if (!object.contains("socket_mode")) {
        return 0600;
    }
    const json& value = object.at("socket_mode");
    // A value that is no string becomes the empty text, which the length check below refuses, so
    // the JSON number 600 is never mistaken for a mode.
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    if (text.size() != 4 || text[0] != '0' || text.find_first_not_of("01234567") != std::string::npos) {
        throw std::invalid_argument(where + ": \"socket_mode\" must be an octal text such as \"0600\"");
    }
    return static_cast<mode_t>(std::stoul(text, nullptr, 8));
}

// Endpoint::Parse knows only the endpoint text, so its error is thrown again with the place in the
// file in front.
Endpoint ParseEndpoint(const std::string& text, const std::string& runtimeDir, const std::string& where) {
    try {
        return Endpoint::Parse(text, runtimeDir);
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(where + ": " + error.what());
    }
}

// Each key left out keeps the value of a default-constructed Peer_limits. The lower bound of 1
// rules out zero, so no limit can be switched off or made to block everything by writing 0.
Peer_limits ParseLimits(const json& document, const std::string& where) {
    const Peer_limits defaults;
    Peer_limits limits;
    limits.maxConnections = Unsigned(document, "max_connections", defaults.maxConnections, 1, 65536, where);
    limits.readTimeout = std::chrono::milliseconds(
        Unsigned(document, "read_timeout_ms", defaults.readTimeout.count(), 1, 3600000, where));
    limits.firstMessageTimeout = std::chrono::milliseconds(
        Unsigned(document, "first_message_timeout_ms", defaults.firstMessageTimeout.count(), 1, 3600000, where));
    limits.maxQueuedCalls = Unsigned(document, "max_queued_calls", defaults.maxQueuedCalls, 1, 65536, where);
    limits.maxQueuedCallBytes =
        Unsigned(document, "max_queued_call_bytes", defaults.maxQueuedCallBytes, 1, 1ULL << 32, where);
    return limits;
}

Service_deployment ParseService(const json& entry, const std::string& runtimeDir, std::size_t maxPayloadSize,
                                std::chrono::milliseconds retryInterval, const Peer_limits& limits,
                                const std::string& where) {
    if (!entry.is_object()) {
        throw std::invalid_argument(where + ": must be an object");
    }
    RefuseUnknownKeys(entry, {"service", "instance", "service_id", "endpoint", "interface_version", "timeout_ms",
                              "socket_mode"},
                      where);
    // Held in a variable because it is checked before the result is built.
    const std::string instance = Text(entry, "instance", where);
    if (instance == "*") {
        throw std::invalid_argument(where + ": \"*\" names any instance and cannot be deployed");
    }
    // Unsigned would return its fallback 0 unchecked for a missing key, and 0 is outside the
    // permitted ids, so absence has to be caught before the call below.
    if (!entry.contains("service_id")) {
        throw std::invalid_argument(where + ": \"service_id\" is missing");
    }
    // The ranges given to Unsigned make the narrowing casts lossless: at most 0xFFFE goes into 16
    // bits and at most 255 into 8. Braced initializers are evaluated from left to right, so with
    // several faulty fields the error names the first in this order.
    return Service_deployment{Text(entry, "service", where),
                              instance,
                              static_cast<std::uint16_t>(Unsigned(entry, "service_id", 0, 1, 0xFFFE, where)),
                              ParseEndpoint(Text(entry, "endpoint", where), runtimeDir, where),
                              static_cast<std::uint8_t>(Unsigned(entry, "interface_version", 1, 0, 255, where)),
                              std::chrono::milliseconds(Unsigned(entry, "timeout_ms",
                                                                 Deployment::kDefaultTimeout.count(), 1, 3600000, where)),
                              SocketMode(entry, where),
                              maxPayloadSize,
                              retryInterval,
                              limits};
}

}  // namespace

// A file that cannot be read, or is refused by the size cap, is reported with the same exception
// type as bad content, so callers handle one kind of failure.
Deployment Deployment::Load() {
    const std::string file = pnc::platform::Settings::EtcFile(kFileName);
    const pnc::platform::RegularFile read = pnc::platform::RegularFile::Read(file, kMaxFileBytes);
    if (!read.IsRead()) {
        throw std::invalid_argument("SOME/IP deployment " + file + " " + read.Problem() +
                                    " (PNC_ETC_DIR names the folder that holds it)");
    }
    return Parse(read.Text(), pnc::platform::Settings::RuntimeDir(), file);
}

Deployment Deployment::Parse(const std::string& text, const std::string& runtimeDir, const std::string& origin) {
    json document;
    try {
        // The library's own exception type is translated here, so callers need not know which JSON
        // parser is used.
        document = json::parse(text);
    } catch (const json::exception& error) {
        throw std::invalid_argument("SOME/IP deployment " + origin + " is not valid JSON: " + error.what());
    }
    const std::string where = "SOME/IP deployment " + origin;
    if (!document.is_object()) {
        throw std::invalid_argument(where + ": must be an object");
    }
    RefuseUnknownKeys(document,
                      {"max_message_size", "discovery_interval_ms", "max_connections", "read_timeout_ms",
                       "first_message_timeout_ms", "max_queued_calls", "max_queued_call_bytes", "services"},
                      where);
    Deployment deployment;
    deployment.m_origin = origin;
    // The upper bound is 0xFFFFFFFF - 8 = 4294967287, because the 32-bit length field of a message
    // counts 8 header bytes besides the payload; a larger payload would make that field wrap.
    const std::size_t maxMessageSize =
        Unsigned(document, "max_message_size", kDefaultMaxMessageSize, 64, 0xFFFFFFFFu - Message::kLengthCoveredHeader, where);
    // Compared below with the first-message timeout after defaults are filled in. A file that only
    // lowers first_message_timeout_ms to 100 is therefore refused, since the default interval of
    // 100 is not smaller.
    const std::chrono::milliseconds discoveryInterval(
        Unsigned(document, "discovery_interval_ms", kDefaultDiscoveryInterval.count(), 1, 60000, where));
    const Peer_limits limits = ParseLimits(document, where);
    // A search's probe sends nothing, so a service closes it once the first
    // message timeout is over; probing no more often than that would have
    // every search report its endpoint gone and back without end.
    if (discoveryInterval >= limits.firstMessageTimeout) {
        throw std::invalid_argument(where + ": \"discovery_interval_ms\" (" + std::to_string(discoveryInterval.count()) +
                                    ") must be smaller than \"first_message_timeout_ms\" (" +
                                    std::to_string(limits.firstMessageTimeout.count()) + ")");
    }
    if (!document.contains("services") || !document.at("services").is_array()) {
        throw std::invalid_argument(where + ": \"services\" must be a list");
    }
    const json& services = document.at("services");
    for (std::size_t index = 0; index < services.size(); ++index) {
        // Entries are counted from 0, so the first one in the file is "service entry 0" in
        // messages.
        const std::string entryWhere = where + ", service entry " + std::to_string(index);
        Service_deployment service = ParseService(services[index], runtimeDir, maxMessageSize, discoveryInterval, limits, entryWhere);
        // Each entry is compared with those accepted before it, so the error names the later of
        // the two.
        for (const auto& earlier : deployment.m_services) {
            if (earlier.SameInstance(service)) {
                throw std::invalid_argument(entryWhere + ": " + service.service + " instance " + service.instance +
                                            " is deployed twice");
            }
            if (earlier.endpoint == service.endpoint) {
                throw std::invalid_argument(entryWhere + ": endpoint " + service.endpoint.Text() + " is used twice");
            }
        }
        // Moved only after the checks, which still read `service` for their messages.
        deployment.m_services.push_back(std::move(service));
    }
    return deployment;
}

// The pointer refers into this deployment's own list, so it must not outlive the Deployment; a
// caller that needs the entry longer has to copy it. Both names are compared exactly, and "*"
// finds nothing because ParseService refuses it.
const Service_deployment* Deployment::Find(const std::string& service, const std::string& instance) const {
    for (const auto& entry : m_services) {
        if (entry.service == service && entry.instance == instance) {
            return &entry;
        }
    }
    return nullptr;
}

// Returns copies in file order, which stay valid after the Deployment is gone; an unknown service
// gives an empty list.
std::vector<Service_deployment> Deployment::FindAll(const std::string& service) const {
    std::vector<Service_deployment> found;
    for (const auto& entry : m_services) {
        if (entry.service == service) {
            found.push_back(entry);
        }
    }
    return found;
}

}  // namespace rin::com::someip
