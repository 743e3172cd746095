/*
 * Fetches JSON documents over plain HTTP from one endpoint, which is either given directly or the
 * first registry of a configuration file. Both constructors run the endpoint through the same
 * check. Get collects the body piece by piece under a size cap, and any failure or status other
 * than 200 is logged and comes back as an empty optional.
 */
#include "platform/zorn/rest/Client.h"

#include <httplib.h>

#include <stdexcept>

#include "platform/zorn/detail/HttpClient.h"
#include "platform/zorn/detail/LibraryLogger.h"

namespace ara::rest {
namespace {

Uri CheckEndpoint(Uri endpoint) {
    if (endpoint.GetScheme() != "http" || endpoint.GetHost().empty()) {
        throw std::invalid_argument("REST client: \"" + endpoint.ToString() + "\" is no http endpoint");
    }
    return endpoint;
}

// Only the first registry is used. A bad one is rethrown as std::runtime_error, since here the
// fault lies in the configuration and not in an argument.
Uri FirstRegistry(const ClientConfiguration& configuration, const std::string& path) {
    if (configuration.registries.empty()) {
        throw std::runtime_error("client configuration " + path + " names no endpoint");
    }
    try {
        return CheckEndpoint(Uri::Builder(configuration.registries.front()).ToUri());
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error(error.what());
    }
}

}  // namespace

Client::Client(std::string name, std::string configurationPath)
    : m_name(std::move(name)), m_configuration(ClientConfiguration::Load(configurationPath)) {
    // Set in the body because it needs the loaded configuration.
    m_endpoint = FirstRegistry(m_configuration, configurationPath);
}

Client::Client(Uri endpoint, ClientConfiguration configuration)
    : m_endpoint(CheckEndpoint(std::move(endpoint))), m_configuration(std::move(configuration)) {}

int Client::GetPort() const { return m_endpoint.GetPort() < 0 ? 80 : m_endpoint.GetPort(); }

std::optional<std::string> Client::Get(const std::string& path) const {
    zorn::detail::HttpClient http(*this, zorn::detail::HttpClient::Reading::kAnswer);
    // Read here rather than by httplib, which takes a body of any size, also
    // once decoded.
    std::string body;
    bool tooLarge = false;
    const auto result = http.Get(path.c_str(), httplib::Headers{{"Accept", "application/json"}},
                                 [&](const char* data, std::size_t size) {
                                     // Compared by subtraction so that the sum cannot overflow;
                                     // body never exceeds the cap, so the difference cannot wrap.
                                     // With a cap of 100 and 90 bytes held, a piece of 11 is
                                     // refused.
                                     tooLarge = size > m_configuration.maxAnswerBytes - body.size();
                                     if (!tooLarge) {
                                         body.append(data, size);
                                     }
                                     // Returning false makes httplib abandon the transfer, so the
                                     // result below is an error.
                                     return !tooLarge;
                                 });
    if (!result) {
        // The size cap is named first, because httplib itself would only report a cancelled
        // request.
        const auto breach = tooLarge ? "body over " + std::to_string(m_configuration.maxAnswerBytes) + " bytes"
                                     : http.GetBreach().value_or(httplib::to_string(result.error()));
        zorn::detail::LibraryLogger().LogWarn() << "GET " << m_endpoint.ToString() << path << " failed: " << breach;
        return std::nullopt;
    }
    if (result->status != 200) {
        zorn::detail::LibraryLogger().LogWarn()
            << "GET " << m_endpoint.ToString() << path << " answered " << result->status;
        return std::nullopt;
    }
    return body;
}

}  // namespace ara::rest
