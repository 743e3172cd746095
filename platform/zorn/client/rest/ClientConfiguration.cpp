/*
 * Turns a configuration file into a ClientConfiguration, starting from the values that the
 * struct's member initialisers give. Numbers are looked up with the member's current value and the
 * bounds they must keep, so defaults stay in the header while most bounds stand here.
 */
#include "platform/zorn/client/rest/ClientConfiguration.h"

#include <stdexcept>

#include "platform/zorn/common/detail/ConfigurationFile.h"

namespace ara::rest {

ClientConfiguration ClientConfiguration::Load(const std::string& path) {
    const zorn::detail::ConfigurationFile file(path);
    // A missing file is an error here, not a reason to go on with the defaults, which would leave
    // registries empty.
    if (!file.Exists()) {
        throw std::runtime_error("no client configuration " + file.GetPath());
    }
    ClientConfiguration configuration;
    configuration.registries = file.GetStrings("registries");
    // count() is in milliseconds like the key, so the bounds run from one millisecond to one hour
    // and leave out zero.
    configuration.requestTimeout = std::chrono::milliseconds(
        file.GetInteger("requestTimeoutMs", configuration.requestTimeout.count(), 1, 3600 * 1000));
    configuration.streamTimeout = std::chrono::milliseconds(
        file.GetInteger("streamTimeoutMs", configuration.streamTimeout.count(), 1, 3600 * 1000));
    configuration.reconnectInterval = std::chrono::milliseconds(
        file.GetInteger("reconnectIntervalMs", configuration.reconnectInterval.count(), 1, 3600 * 1000));
    configuration.maxAnswerBytes = file.GetSize("maxAnswerBytes", configuration.maxAnswerBytes, kAnswerBytesAccepted);
    configuration.maxHeaderBytes = file.GetSize("maxHeaderBytes", configuration.maxHeaderBytes, kHeaderBytesAccepted);
    configuration.answerTimeout = std::chrono::milliseconds(
        file.GetInteger("answerTimeoutMs", configuration.answerTimeout.count(), 1, 3600 * 1000));
    configuration.maxFollowedElements =
        file.GetSize("maxFollowedElements", configuration.maxFollowedElements, {1, 4096});
    configuration.maxFollowedServices =
        file.GetSize("maxFollowedServices", configuration.maxFollowedServices, {1, 4096});
    return configuration;
}

}  // namespace ara::rest
