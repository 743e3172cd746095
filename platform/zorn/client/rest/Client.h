#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/zorn/client/rest/ClientConfiguration.h"
#include "platform/zorn/common/rest/Uri.h"

namespace zorn::detail {
class ReadBudget;
}

namespace ara::rest {

// The HTTP side of a REST client: one server endpoint ("http://host:port"),
// the timeouts of the client's configuration, and the budget of what its
// event streams read, which the REST clients of one application share (a
// client given none has a budget of its own).
class Client {
public:
    // The endpoint is the first registry of the configuration file (the file
    // name of `configurationPath` in PNC_ETC_DIR). Throws std::runtime_error
    // when the configuration is missing or bad or names no usable endpoint.
    Client(std::string name, std::string configurationPath,
           std::shared_ptr<zorn::detail::ReadBudget> readBudget = nullptr);
    // Throws std::invalid_argument for an endpoint that is no http URI with a
    // host.
    Client(Uri endpoint, ClientConfiguration configuration,
           std::shared_ptr<zorn::detail::ReadBudget> readBudget = nullptr);

    const std::string& GetName() const { return m_name; }
    const Uri& GetEndpoint() const { return m_endpoint; }
    const ClientConfiguration& GetConfiguration() const { return m_configuration; }
    const std::shared_ptr<zorn::detail::ReadBudget>& GetReadBudget() const { return m_readBudget; }
    // The port the endpoint names, 80 when it names none.
    int GetPort() const;

    // GET of a path on the endpoint with "Accept: application/json": the body
    // of a 200 answer; nothing (and a log line) on any other outcome.
    std::optional<std::string> Get(const std::string& path) const;

private:
    std::string m_name;
    Uri m_endpoint;
    ClientConfiguration m_configuration;
    std::shared_ptr<zorn::detail::ReadBudget> m_readBudget;
};

}  // namespace ara::rest
