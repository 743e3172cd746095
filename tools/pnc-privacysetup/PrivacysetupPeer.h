#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/zorn/server/Server.h"
#include "platform/zorn/server/ServerResource.h"
#include "platform/zorn/server/ServerService.h"

namespace pnc::privacysetup_peer {

// The vehicle's privacy-setup web service played for tests and demos: the
// zorn service "privacysetup" on a server of its own, whose configuration
// "pnc-privacysetup_conf.json" is read from PNC_ETC_DIR (a free port when
// there is none). Privacy groups may be updated by clients ("locationData",
// a boolean); the program adds, changes and removes them too.
class PrivacysetupPeer {
public:
    static constexpr const char* kConfigurationPath = "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/pnc-privacysetup_conf.json";
    static constexpr const char* kLocationData = "locationData";

    // The service with one privacy group; `locationData` is the group's flag
    // and that of every group added later, none for groups without the field.
    explicit PrivacysetupPeer(std::optional<bool> locationData);
    ~PrivacysetupPeer();
    PrivacysetupPeer(const PrivacysetupPeer&) = delete;
    PrivacysetupPeer& operator=(const PrivacysetupPeer&) = delete;

    // Throws std::runtime_error when the configuration is bad or the port
    // cannot be bound.
    void Start();
    void Stop();
    int Port() const;

    // The absolute URI of the first group; "" when there is none.
    std::string FirstGroupUri() const;
    // Sets "locationData" of the first group; false when there is none.
    bool SetLocationData(bool value);
    // Removes the first group; its URI, "" when there was none.
    std::string RemoveFirstGroup();
    // Adds a group after the others, with the peer's flag or the given one;
    // its URI.
    std::string AddGroup();
    std::string AddGroup(std::optional<bool> locationData);

    zorn::Server& Server() { return *m_server; }
    std::shared_ptr<zorn::ServerResource> PrivacyGroups() const { return m_groups; }

private:
    std::shared_ptr<zorn::ServerElement> FirstGroup() const;
    std::string AbsoluteUri(const zorn::BaseXObject& object) const;

    const std::optional<bool> m_locationData;
    std::shared_ptr<zorn::Server> m_server;
    std::shared_ptr<zorn::ServerService> m_service;
    std::shared_ptr<zorn::ServerResource> m_groups;
    std::mutex m_namingMutex;
    int m_groupsMade = 0;
};

}  // namespace pnc::privacysetup_peer
