/*
 * Turns a JSON configuration file into the settings a server runs with, starting from the defaults
 * and replacing them with what the file gives. Each number is read together with its default and
 * the least and most it may be. Order matters: the thread count is read before the caps on
 * connections and event streams, because both are bounded by it.
 */
#include "platform/zorn/detail/ServerConfiguration.h"

#include <algorithm>
#include <stdexcept>

#include "platform/zorn/detail/ConfigurationFile.h"
#include "platform/zorn/detail/LibraryLogger.h"

namespace zorn::detail {

ServerConfiguration ServerConfiguration::Load(const std::string& path) {
    const ConfigurationFile file(path);
    ServerConfiguration configuration;
    configuration.path = file.GetPath();
    // Only the path differs from the defaults here. The port stays 0, which is why the log speaks
    // of a free port.
    if (!file.Exists()) {
        LibraryLogger().LogWarn() << "No server configuration " << file.GetPath() << ", serving on "
                                  << configuration.address << " with a free port";
        return configuration;
    }
    configuration.address = file.GetString("address", configuration.address);
    // The default address is not empty, so an empty one here can only have come from the file.
    if (configuration.address.empty()) {
        throw std::runtime_error("configuration " + file.GetPath() + ": \"address\" is empty");
    }
    configuration.port = static_cast<int>(file.GetInteger("port", configuration.port, 0, 65535));
    configuration.maxBodyBytes = static_cast<std::size_t>(
        file.GetInteger("maxBodyBytes", static_cast<std::int64_t>(configuration.maxBodyBytes),
                        kBodyBytesAccepted.least, kBodyBytesAccepted.most));
    configuration.maxJsonBytes = static_cast<std::size_t>(
        file.GetInteger("maxJsonBytes", static_cast<std::int64_t>(configuration.maxJsonBytes), 2, 1LL << 30));
    configuration.maxJsonMembers = static_cast<std::size_t>(
        file.GetInteger("maxJsonMembers", static_cast<std::int64_t>(configuration.maxJsonMembers), 0, 1 << 20));
    configuration.readTimeout =
        std::chrono::milliseconds(file.GetInteger("readTimeoutMs", configuration.readTimeout.count(), 1, 3600 * 1000));
    configuration.writeTimeout = std::chrono::milliseconds(
        file.GetInteger("writeTimeoutMs", configuration.writeTimeout.count(), 1, 3600 * 1000));
    configuration.threads =
        static_cast<std::size_t>(file.GetInteger("threads", static_cast<std::int64_t>(configuration.threads), 2, 256));
    // The cap may not lie below the thread count. The default is raised to that count first, or it
    // could fall outside its own range: a default of 64 with 200 threads becomes 200.
    configuration.maxConnections = static_cast<std::size_t>(
        file.GetInteger("maxConnections", static_cast<std::int64_t>(std::max(configuration.maxConnections, configuration.threads)),
                        static_cast<std::int64_t>(configuration.threads), 4096));
    configuration.requestTimeout = std::chrono::milliseconds(
        file.GetInteger("requestTimeoutMs", configuration.requestTimeout.count(), 1, 3600 * 1000));
    configuration.headTimeout =
        std::chrono::milliseconds(file.GetInteger("headTimeoutMs", configuration.headTimeout.count(), 1, 3600 * 1000));
    configuration.keepAliveTimeout = std::chrono::milliseconds(
        file.GetInteger("keepAliveTimeoutMs", configuration.keepAliveTimeout.count(), 1, 3600 * 1000));
    configuration.maxHeaderBytes = static_cast<std::size_t>(
        file.GetInteger("maxHeaderBytes", static_cast<std::int64_t>(configuration.maxHeaderBytes),
                        kHeaderBytesAccepted.least, kHeaderBytesAccepted.most));
    configuration.maxHeaderLines = static_cast<std::size_t>(
        file.GetInteger("maxHeaderLines", static_cast<std::int64_t>(configuration.maxHeaderLines),
                        kHeaderLinesAccepted.least, kHeaderLinesAccepted.most));
    configuration.maxLineBytes = static_cast<std::size_t>(
        file.GetInteger("maxLineBytes", static_cast<std::int64_t>(configuration.maxLineBytes),
                        kLineBytesAccepted.least, kLineBytesAccepted.most));
    // One thread is held back from event streams, so that requests are still served when every
    // stream is taken. As threads is at least 2, this is at least 1.
    const std::int64_t streams = static_cast<std::int64_t>(configuration.threads) - 1;
    // The default is cut to what the threads allow: with 4 threads, 8 becomes 3 and the file may
    // give 0 to 3; with 16 threads, 8 stays and up to 15 is accepted.
    configuration.maxSubscriptions = static_cast<std::size_t>(file.GetInteger(
        "maxSubscriptions", std::min<std::int64_t>(static_cast<std::int64_t>(configuration.maxSubscriptions), streams),
        0, streams));
    configuration.heartbeat =
        std::chrono::milliseconds(file.GetInteger("heartbeatMs", configuration.heartbeat.count(), 10, 3600 * 1000));
    return configuration;
}

}  // namespace zorn::detail
