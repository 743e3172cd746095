#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/common/ScratchFolders.h"

namespace pnc::test {

// A loopback TCP port of the test's own while the object lives, for a server
// whose port must be known before it starts (or again after it stopped). The
// port lies below the range the kernel gives to port 0 and to outgoing
// connections, was free, and is held by a socket bound without listening: a
// connection to it is refused, no other reservation takes it, and a server
// that binds with SO_REUSEADDR (the zorn servers do) listens on it meanwhile.
class ReservedPort {
public:
    ReservedPort() {
        int ephemeralStart = 32768;
        std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralStart;
        const int first = 10000;
        if (ephemeralStart <= first + 1000) {
            throw std::runtime_error("no port range below the kernel's own to reserve in");
        }
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const int port = first + static_cast<int>(random() % static_cast<unsigned>(ephemeralStart - first));
            const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (held < 0) {
                break;
            }
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            // Bound before SO_REUSEADDR is set, so that any socket on the port refuses the bind.
            if (::bind(held, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                const int yes = 1;
                ::setsockopt(held, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
                m_socket = held;
                m_port = port;
                return;
            }
            ::close(held);
        }
        throw std::runtime_error("no free port to reserve");
    }
    ~ReservedPort() { ::close(m_socket); }
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    int Number() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// A fresh folder that is PNC_ETC_DIR while the object lives (configuration
// files of REST servers and clients); removed with it, or as the process
// exits when the object is never destroyed (ScratchFolders).
class ScratchEtcDir {
public:
    ScratchEtcDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorn-etc-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        m_path = pattern;
        ScratchFolders::Add(m_path);
        ::setenv("PNC_ETC_DIR", m_path.c_str(), 1);
    }
    ~ScratchEtcDir() {
        ::unsetenv("PNC_ETC_DIR");
        ScratchFolders::Remove(m_path);
    }
    ScratchEtcDir(const ScratchEtcDir&) = delete;
    ScratchEtcDir& operator=(const ScratchEtcDir&) = delete;

    const std::string& Path() const { return m_path; }
    void Write(const std::string& fileName, const std::string& text) const {
        std::ofstream(m_path + "/" + fileName) << text;
    }
    // Rewrites the JSON settings in the file as `edit` (nlohmann::json&) changes them.
    template <typename Edit>
    void Change(const std::string& fileName, Edit edit) const {
        auto settings = nlohmann::json::parse(std::ifstream(m_path + "/" + fileName));
        edit(settings);
        Write(fileName, settings.dump());
    }

#ifdef PNC_ETC_SOURCE_DIR  // defined for the tests and benchmarks, not for support libraries
    // The product's configuration (the repository's etc/) with ports of this
    // folder's own instead of the fixed ones, so that processes of tests that
    // run at once never meet: the zorn servers on port 0 (each logs the base
    // it serves on), the privacy-setup peer and the client's registry on a
    // port reserved while the folder lives.
    void WriteProductConfiguration() {
        for (const auto& file : std::filesystem::directory_iterator(PNC_ETC_SOURCE_DIR)) {
            std::filesystem::copy_file(file.path(), std::filesystem::path(m_path) / file.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        m_privacyPort = std::make_unique<ReservedPort>();
        const int privacyPort = m_privacyPort->Number();
        Change("pnc_zorn_conf.json", [](nlohmann::json& settings) { settings["port"] = 0; });
        Change("cdn_conf.json", [](nlohmann::json& settings) { settings["port"] = 0; });
        Change("pnc-privacysetup_conf.json", [&](nlohmann::json& settings) { settings["port"] = privacyPort; });
        Change("privacysetup_conf.json", [&](nlohmann::json& settings) {
            settings["registries"] = {"http://127.0.0.1:" + std::to_string(privacyPort)};
        });
    }
#endif

private:
    std::string m_path;
    std::unique_ptr<ReservedPort> m_privacyPort;
};

}  // namespace pnc::test
