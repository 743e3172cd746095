#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/ScratchEtcDir.h"
#include "tools/pnc-privacysetup/PrivacysetupPeer.h"

namespace pnc::test {

// A scratch PNC_ETC_DIR with the privacy-setup peer in it, and the client
// configuration "privacysetup_conf.json" that names its registries.
class PrivacysetupPeerFixture : public ::testing::Test {
protected:
    using Peer = pnc::privacysetup_peer::PrivacysetupPeer;

    // The peer on a port of a new reservation, which no other test takes
    // while the peer is stopped, so that it can start again there.
    void StartPeer(std::optional<bool> locationData) {
        m_peer.reset();
        m_port = std::make_unique<ReservedPort>();
        StartPeerOn(locationData);
    }

    // A new peer where the last one served (the same group URIs).
    void RestartPeer(std::optional<bool> locationData) { StartPeerOn(locationData); }

    // With `groups` more groups than the first, all there before the peer
    // serves, and further members of the peer's server configuration.
    void StartPeerOn(std::optional<bool> locationData, std::size_t groups = 0, const std::string& settings = "") {
        m_peer.reset();
        m_etc.Write("pnc-privacysetup_conf.json", R"({"port": )" + std::to_string(m_port->Number()) +
                                                      R"(, "heartbeatMs": 100)" + settings + "}");
        m_peer = std::make_unique<Peer>(locationData);
        for (std::size_t group = 0; group < groups; ++group) {
            m_peer->AddGroup();
        }
        m_peer->Start();
    }

    std::string PeerEndpoint() const { return "http://127.0.0.1:" + std::to_string(m_port->Number()); }

    // Quick reconnects, so that tests see a restored stream soon; `settings`
    // adds members.
    void WriteClientConfiguration(const std::vector<std::string>& registries, const std::string& settings = "") {
        std::string list;
        for (const auto& registry : registries) {
            list += (list.empty() ? "\"" : ", \"") + registry + "\"";
        }
        m_etc.Write("privacysetup_conf.json", R"({"registries": [)" + list +
                                                  R"(], "requestTimeoutMs": 5000, "streamTimeoutMs": 10000,
                                                  "reconnectIntervalMs": 50)" +
                                                  settings + "}");
    }

    ScratchEtcDir m_etc;
    std::unique_ptr<ReservedPort> m_port;
    std::unique_ptr<Peer> m_peer;
};

}  // namespace pnc::test
