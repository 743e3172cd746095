/*
 * Holds a checked endpoint and its configuration, and fetches whole bodies from it. Both
 * constructors pass the endpoint through CheckEndpoint, so GetPort and Get can rely on an http
 * scheme and a host. Get opens a new connection for each call and turns each failure into a log
 * line and an empty optional.
 */
#include "platform/zorn/client/rest/Client.h"

#include <stdexcept>

#include "platform/zorn/client/budget/ReadBudget.h"
#include "platform/zorn/client/http/HttpClient.h"
#include "platform/zorn/common/detail/LibraryLogger.h"

namespace ara::rest {
namespace {

Uri CheckEndpoint(Uri endpoint) {
    if (endpoint.GetScheme() != "http" || endpoint.GetHost().empty()) {
        throw std::invalid_argument("REST client: \"" + endpoint.ToString() + "\" is no http endpoint");
    }
    return endpoint;
}

// Only the first registry is looked at; a bad one is not skipped for the next.
Uri FirstRegistry(const ClientConfiguration& configuration, const std::string& path) {
    if (configuration.registries.empty()) {
        throw std::runtime_error("client configuration " + path + " names no endpoint");
    }
    try {
        return CheckEndpoint(Uri::Builder(configuration.registries.front()).ToUri());
    } catch (const std::invalid_argument& error) {
        // std::invalid_argument is no std::runtime_error, so it is rethrown as the type that the
        // constructor promises for a bad configuration.
        throw std::runtime_error(error.what());
    }
}

std::shared_ptr<zorn::detail::ReadBudget> OwnUnlessShared(std::shared_ptr<zorn::detail::ReadBudget> readBudget) {
    return readBudget ? std::move(readBudget) : std::make_shared<zorn::detail::ReadBudget>();
}

}  // namespace

Client::Client(std::string name, std::string configurationPath, std::shared_ptr<zorn::detail::ReadBudget> readBudget)
    : m_name(std::move(name)),
      m_configuration(ClientConfiguration::Load(configurationPath)),
      m_readBudget(OwnUnlessShared(std::move(readBudget))) {
    // Set in the body because m_endpoint is declared before m_configuration: in the initializer
    // list it would read a configuration not yet loaded.
    m_endpoint = FirstRegistry(m_configuration, configurationPath);
}

Client::Client(Uri endpoint, ClientConfiguration configuration, std::shared_ptr<zorn::detail::ReadBudget> readBudget)
    : m_endpoint(CheckEndpoint(std::move(endpoint))),
      m_configuration(std::move(configuration)),
      m_readBudget(OwnUnlessShared(std::move(readBudget))) {}

int Client::GetPort() const { return m_endpoint.GetPort() < 0 ? 80 : m_endpoint.GetPort(); }

std::optional<std::string> Client::Get(const std::string& path) const {
    // No allowance is passed, so these reads do not count against the read budget, and only the
    // configuration's timeouts bound them.
    zorn::detail::HttpClient http(*this, zorn::detail::HttpClient::Kind::kAnswer);
    const auto status = http.Get(path, "application/json");
    // Any other status, 204 included, ends here with its body unread.
    if (status && *status != 200) {
        zorn::detail::LibraryLogger().LogWarn() << "GET " << m_endpoint.ToString() << path << " answered " << *status;
        return std::nullopt;
    }
    // The reader's body cap bounds the copy.
    std::string body;
    // The status is tested first, so no body is read without a head. The sink never refuses, so a
    // false from ReadBody is a failed answer, and the part collected so far is dropped.
    if (!status || !http.ReadBody([&](const char* data, std::size_t size) {
            body.append(data, size);
            return true;
        })) {
        zorn::detail::LibraryLogger().LogWarn()
            << "GET " << m_endpoint.ToString() << path << " failed: " << http.GetFailure();
        return std::nullopt;
    }
    // An empty 200 answer gives an empty string, which callers can tell from the empty optional of
    // a failure.
    return body;
}

}  // namespace ara::rest
