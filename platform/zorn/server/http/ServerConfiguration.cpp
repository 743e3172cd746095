/*
 * Turns a JSON configuration file into the settings a server runs with. Load starts from the
 * struct's defaults and hands each one over as the fallback for its member, so a file need only
 * name what differs. The thread count is read ahead of the connection and subscription caps,
 * because their fallbacks and ranges are computed from it.
 */
#include "platform/zorn/server/http/ServerConfiguration.h"

#include <algorithm>
#include <stdexcept>

#include "platform/zorn/common/detail/ConfigurationFile.h"
#include "platform/zorn/common/detail/LibraryLogger.h"

namespace zorn::detail {

ServerConfiguration ServerConfiguration::Load(const std::string& path) {
    const ConfigurationFile file(path);
    ServerConfiguration configuration;
    // Set before the check for the file, so that HttpBinding::Bind can name the file to change
    // even when only defaults are in use.
    configuration.path = file.GetPath();
    if (!file.Exists()) {
        LibraryLogger().LogWarn() << "No server configuration " << file.GetPath() << ", serving on "
                                  << configuration.address << " with a free port";
        return configuration;
    }
    configuration.address = file.GetString("address", configuration.address);
    if (configuration.address.empty()) {
        throw std::runtime_error("configuration " + file.GetPath() + ": \"address\" is empty");
    }
    configuration.port = static_cast<int>(file.GetInteger("port", configuration.port, 0, 65535));
    configuration.maxBodyBytes = file.GetSize("maxBodyBytes", configuration.maxBodyBytes, kBodyBytesAccepted);
    configuration.maxJsonBytes = file.GetSize("maxJsonBytes", configuration.maxJsonBytes, {2, 1LL << 30});
    configuration.maxJsonMembers = file.GetSize("maxJsonMembers", configuration.maxJsonMembers, {0, 1 << 20});
    configuration.readTimeout =
        std::chrono::milliseconds(file.GetInteger("readTimeoutMs", configuration.readTimeout.count(), 1, 3600 * 1000));
    configuration.writeTimeout = std::chrono::milliseconds(
        file.GetInteger("writeTimeoutMs", configuration.writeTimeout.count(), 1, 3600 * 1000));
    configuration.threads = file.GetSize("threads", configuration.threads, {2, 256});
    // The cap is never below the thread count, and the fallback is raised to fit: with 100 threads
    // and no member, max(64, 100) gives 100, within 100 to 4096.
    configuration.maxConnections =
        file.GetSize("maxConnections", std::max(configuration.maxConnections, configuration.threads),
                     {static_cast<std::int64_t>(configuration.threads), 4096});
    configuration.requestTimeout = std::chrono::milliseconds(
        file.GetInteger("requestTimeoutMs", configuration.requestTimeout.count(), 1, 3600 * 1000));
    configuration.headTimeout =
        std::chrono::milliseconds(file.GetInteger("headTimeoutMs", configuration.headTimeout.count(), 1, 3600 * 1000));
    configuration.keepAliveTimeout = std::chrono::milliseconds(
        file.GetInteger("keepAliveTimeoutMs", configuration.keepAliveTimeout.count(), 1, 3600 * 1000));
    configuration.maxHeaderBytes = file.GetSize("maxHeaderBytes", configuration.maxHeaderBytes, kHeaderBytesAccepted);
    configuration.maxHeaderLines = file.GetSize("maxHeaderLines", configuration.maxHeaderLines, kHeaderLinesAccepted);
    configuration.maxLineBytes = file.GetSize("maxLineBytes", configuration.maxLineBytes, kLineBytesAccepted);
    // An open event stream holds a thread, so one is left over for other requests. With 4 threads
    // the range is 0 to 3 and the fallback min(8, 3) = 3; the minimum of 2 threads keeps this
    // subtraction from wrapping.
    const std::size_t streams = configuration.threads - 1;
    configuration.maxSubscriptions = file.GetSize("maxSubscriptions", std::min(configuration.maxSubscriptions, streams),
                                                  {0, static_cast<std::int64_t>(streams)});
    configuration.heartbeat =
        std::chrono::milliseconds(file.GetInteger("heartbeatMs", configuration.heartbeat.count(), 10, 3600 * 1000));
    return configuration;
}

}  // namespace zorn::detail
