// The real pnc-app beside a privacy-setup peer that floods its streams, fails
// them as they open or goes silent: the peer's last change of the privacy
// mode is handed on within a bound whatever it sent before, and what the peer
// sends costs the process little CPU time, memory and log.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/clients/HostilePrivacysetupPeer.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/HttpChunk.h"
#include "tests/common/ProcessUsage.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ScopedEnvironment.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using namespace std::chrono_literals;
using pnc::test::HostilePrivacysetupPeer;
using pnc::test::HttpChunk;
using pnc::test::Repeated;
using Writer = HostilePrivacysetupPeer::Writer;
using SystemTime = std::chrono::system_clock::time_point;

constexpr std::size_t kMiB = 1024 * 1024;
// How long the process runs beside the peer before it is measured.
constexpr auto kSettle = 1s;
// How long the peer's last value is watched.
constexpr auto kAfterTheLastValue = 4s;
constexpr const char* kHandedOn = "CServicePrivacysetupClient::Pr_mode_writter IN pr_mode =";

// What the peer's group streams send after their snapshot. A flood of
// updates keeps the first group at the opposite of its last value, flipping
// it to that value and back now and then, so that a client that reads the
// flood late hands on the opposite.
enum class Sending {
    // Updates as fast as the client takes them.
    kFlips,
    // Updates, each a 180-byte event in a chunk with a 1,000,000-byte
    // extension.
    kExtensions,
    // Comment lines without end.
    kComments,
    // A heartbeat now and then; the service list's stream sends new services
    // without end.
    kNewServices,
    // A heartbeat now and then.
    kHeartbeats,
    // A chunk-size line without end instead of a snapshot.
    kFailsAtOnce,
};

struct Case {
    const char* name;
    std::size_t groups;
    Sending sending;
    // How long the peer sends so before the first group's last change.
    std::chrono::seconds flood;
    // The first group's locationData at the start, and at the end (none: it
    // never changes).
    bool firstValue;
    std::optional<bool> lastValue;
    // Within how long of the last change the process hands its mode on.
    std::chrono::milliseconds bound;
};

void PrintTo(const Case& entry, std::ostream* out) { *out << entry.name; }

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

std::string GroupId(std::size_t group) {
    char id[40];
    std::snprintf(id, sizeof id, "e62a50a3-37a0-5f9e-a537-%012zx", group);
    return id;
}

std::string Group(std::size_t group, bool locationData) {
    return R"({"id": ")" + GroupId(group) + R"(", "uri": "/privacysetup/privacyGroups/)" + GroupId(group) +
           R"(", "name": "privacyGroup)" + std::to_string(group + 1) +
           R"(", "locationData": )" + (locationData ? "true" : "false") + "}";
}

std::string Update(bool locationData) {
    return std::string("event: update\ndata: {\"locationData\": ") + (locationData ? "true" : "false") + "}\n\n";
}

// About 64 KiB of updates to `value`, but for a flip to its opposite and back.
std::string Flips(bool value) { return Repeated(Update(value), 1400) + Update(!value) + Update(value); }

std::string ExtendedUpdate(bool locationData) {
    const std::string update = Update(locationData);
    return HttpChunk(update + ":" + std::string(180 - update.size() - 2, '-') + "\n", "x=" + std::string(1000000, 'e'));
}

// Services of the peer's own name, each at a URI no other had.
std::string NewServices(std::size_t round) {
    constexpr std::size_t kPerRound = 256;
    std::string events;
    for (std::size_t service = round * kPerRound; service < (round + 1) * kPerRound; ++service) {
        events += "event: add\ndata: {\"uri\": \"/privacysetup" + std::to_string(service) +
                  "\", \"name\": \"privacysetup\"}\n\n";
    }
    return events;
}

// When a line of the process was written, from its UTC time stamp
// "2026-12-14T08:10:33.123Z".
SystemTime LineTime(const std::string& line) {
    std::tm calendar{};
    int milliseconds = 0;
    std::sscanf(line.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &calendar.tm_year, &calendar.tm_mon, &calendar.tm_mday,
                &calendar.tm_hour, &calendar.tm_min, &calendar.tm_sec, &milliseconds);
    calendar.tm_year -= 1900;
    calendar.tm_mon -= 1;
    return std::chrono::system_clock::from_time_t(::timegm(&calendar)) + std::chrono::milliseconds(milliseconds);
}

// The privacy-setup peer of a case: its groups' streams send as the case
// says until Finish, and from then on the first group holds its last value,
// which every stream opened later gives in its snapshot. What the first
// group's stream sends after Finish: a flood keeps flooding with that value,
// the rest sends the value once and heartbeats (the one change: nothing).
class ScriptedPeer {
public:
    explicit ScriptedPeer(const Case& entry)
        : m_case(entry),
          m_flood(!entry.lastValue.value_or(!entry.firstValue)),
          m_locationData(entry.firstValue),
          m_peer([this](Writer& writer) { return ListGroups(writer); },
                 [this](Writer& writer) { return GroupStream(writer); }, nullptr,
                 [this](Writer& writer) { return ServiceStream(writer); }) {}

    std::string Endpoint() const { return m_peer.Endpoint(); }
    bool Opened() const { return m_opened; }
    std::size_t Accepted() const { return m_peer.Accepted(); }

    // Leaves the first group at `locationData`; when that was.
    SystemTime Finish(bool locationData) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_locationData = locationData;
            m_finished = true;
        }
        m_changed.notify_all();
        return std::chrono::system_clock::now();
    }

private:
    bool ListGroups(Writer& writer) {
        std::string list;
        for (std::size_t group = 0; group < m_case.groups; ++group) {
            list += (group == 0 ? "" : ", ") + Group(group, group == 0 ? m_locationData.load() : true);
        }
        list = R"({"elements": [)" + list + "]}";
        return writer.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(list.size()) + "\r\n\r\n" + list);
    }

    bool GroupStream(Writer& writer) {
        std::size_t group = 0;
        while (group < m_case.groups && writer.Target() != "/privacysetup/privacyGroups/" + GroupId(group)) {
            ++group;
        }
        const bool first = group == 0;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
        if (m_case.sending == Sending::kFailsAtOnce) {
            m_opened = true;
            return writer.Send(head + "Transfer-Encoding: chunked\r\n\r\n") &&
                   Repeat(writer, [](std::size_t) { return std::string(64 * 1024, '0'); });
        }
        const bool chunked = m_case.sending == Sending::kExtensions;
        const auto frame = [chunked](const std::string& text) { return chunked ? HttpChunk(text) : text; };
        const std::string snapshot =
            "event: snapshot\ndata: " + Group(group, first ? m_locationData.load() : true) + "\n\n";
        if (!writer.Send(head + (chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n") + frame(snapshot))) {
            return false;
        }
        m_opened = m_opened || first;
        bool told = false;
        for (std::size_t round = 0;; ++round) {
            std::string text;
            bool value = m_flood;
            if (first && m_finished) {
                value = m_locationData;
                if (m_case.sending == Sending::kFlips && m_case.groups > 1) {
                    text = Repeated(Update(value), 1400);
                } else if (!told) {
                    told = true;
                    text = frame(Update(value));
                } else if (m_case.sending == Sending::kHeartbeats) {
                    std::this_thread::sleep_for(100ms);
                    if (!writer.Send("")) {
                        return false;
                    }
                    continue;
                } else {
                    Quiet(false);
                    text = frame(":\n\n");
                }
            } else if (m_case.sending == Sending::kFlips) {
                text = first ? m_floodText : m_otherGroupsText;
            } else if (m_case.sending == Sending::kExtensions) {
                value = round % 64 == 63 ? !m_flood : m_flood;
                text = m_extendedUpdates[value];
            } else if (m_case.sending == Sending::kComments) {
                text = Repeated(":\n", 16384);
            } else {
                Quiet(first);
                text = ":\n\n";
            }
            if (!writer.Send(text)) {
                return false;
            }
            if (first && !m_finished && (m_case.sending == Sending::kFlips || m_case.sending == Sending::kExtensions)) {
                m_locationData = value;
            }
        }
    }

    // A heartbeat's pause, which Finish ends when `untilFinished`.
    void Quiet(bool untilFinished) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, 100ms, [&] { return untilFinished && m_finished; });
    }

    bool ServiceStream(Writer& writer) {
        if (!writer.Send(HostilePrivacysetupPeer::StreamOpening(HostilePrivacysetupPeer::ServiceList()))) {
            return false;
        }
        if (m_case.sending == Sending::kNewServices) {
            return Repeat(writer, NewServices);
        }
        return Repeat(writer, HostilePrivacysetupPeer::Heartbeat);
    }

    static bool Repeat(Writer& writer, const HostilePrivacysetupPeer::Events& events) {
        for (std::size_t round = 0;; ++round) {
            if (!writer.Send(events(round))) {
                return false;
            }
        }
    }

    const Case m_case;
    // What a flood keeps the first group at.
    const bool m_flood;
    const std::string m_floodText = Flips(m_flood);
    const std::string m_otherGroupsText = Flips(true);
    // Updates to false and to true, each a 180-byte event in a chunk with a
    // 1,000,000-byte extension.
    const std::string m_extendedUpdates[2] = {ExtendedUpdate(false), ExtendedUpdate(true)};
    std::atomic<bool> m_locationData;
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<bool> m_opened{false};
    HostilePrivacysetupPeer m_peer;
};

// The privacy modes the process handed on, in order, with when.
struct HandOn {
    SystemTime at;
    bool prMode;
};

std::vector<HandOn> HandOns(const pnc::test::AppProcess::Strings& lines) {
    std::vector<HandOn> handOns;
    for (const auto& line : lines) {
        const auto at = line.find(kHandedOn);
        if (at != std::string::npos) {
            handOns.push_back({LineTime(line), line.compare(at + std::string(kHandedOn).size(), 4, "true") == 0});
        }
    }
    return handOns;
}

// How long after `from` the process handed `prMode` on for good; nothing when
// it did not, or handed on another mode after it.
std::optional<std::chrono::milliseconds> SettledAfter(const std::vector<HandOn>& handOns, bool prMode,
                                                      SystemTime from) {
    if (handOns.empty() || handOns.back().prMode != prMode) {
        return std::nullopt;
    }
    std::size_t settled = handOns.size() - 1;
    while (settled > 0 && handOns[settled - 1].prMode == prMode) {
        --settled;
    }
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(handOns[settled].at - from));
}

class PrivacysetupHostilePeerProcess : public ::testing::TestWithParam<Case> {};

TEST_P(PrivacysetupHostilePeerProcess, HandsTheLastModeOnWithinItsBoundAtABoundedCost) {
    const Case& entry = GetParam();
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    ScriptedPeer peer(entry);
    folders.etc.Change("privacysetup_conf.json",
                       [&](nlohmann::json& settings) { settings["registries"] = {peer.Endpoint()}; });
    std::unique_ptr<pnc::test::AppProcess> app;
    {
        // A process that parses without end fills a quarantine however
        // little it holds.
        const pnc::test::SanitizerQuarantine quarantine(4);
        app = std::make_unique<pnc::test::AppProcess>();
    }
    ASSERT_TRUE(app->WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
    ASSERT_TRUE(pnc::test::Eventually([&] { return peer.Opened(); }, 30s));
    if (entry.sending != Sending::kFailsAtOnce) {
        ASSERT_TRUE(app->WaitForLine("retrieved and forwarded the initial pr_mode = ", 1, 30s));
    }
    std::this_thread::sleep_for(kSettle);

    const auto start = std::chrono::steady_clock::now();
    const auto cpu = pnc::test::CpuTimeOf(app->Pid());
    const std::size_t resident = pnc::test::ResidentBytesOf(app->Pid());
    const std::size_t lines = app->Lines().size();
    const std::size_t accepted = peer.Accepted();
    std::this_thread::sleep_for(entry.flood);
    const auto last = entry.lastValue ? std::optional<SystemTime>(peer.Finish(*entry.lastValue)) : std::nullopt;
    std::this_thread::sleep_for(kAfterTheLastValue);
    const auto run = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const auto cpuUsed = pnc::test::CpuTimeOf(app->Pid()) - cpu;
    const std::size_t residentNow = pnc::test::ResidentBytesOf(app->Pid());
    const auto all = app->Lines();
    const std::size_t linesAMinute = (all.size() - lines) * 60000 / static_cast<std::size_t>(run.count());
    const auto handOns = HandOns(all);

    const auto settled = last ? SettledAfter(handOns, !*entry.lastValue, *last) : std::nullopt;
    std::cout << entry.name << ": last mode handed on after "
              << (settled ? std::to_string(settled->count()) + " ms" : std::string("never")) << ", CPU "
              << cpuUsed.count() * 100 / run.count() << "% of a core, resident " << resident / 1024 << " -> "
              << residentNow / 1024 << " KiB, " << linesAMinute << " lines a minute, " << handOns.size()
              << " modes handed on, " << peer.Accepted() - accepted << " connections in " << run.count() << " ms"
              << std::endl;
    if (entry.lastValue) {
        ASSERT_TRUE(settled) << "the last mode was not handed on";
        EXPECT_LE(*settled, entry.bound);
    } else {
        // The group's state was never read: no mode was handed on.
        EXPECT_TRUE(handOns.empty());
    }
    EXPECT_LT(cpuUsed.count() * 10, run.count()) << "ms of CPU time in " << run.count() << " ms";
    EXPECT_LT(residentNow, resident + 8 * kMiB) << "bytes resident, from " << resident;
    EXPECT_LT(linesAMinute, 600u);
    EXPECT_EQ(app->StopOnSignal(SIGTERM, 10s), 0);
}

// Under a flood the client drops the stream and reads the group afresh after
// its reconnect interval (1 s); without one it hands a change on as it reads
// it, which a loaded machine running sanitizers may delay.
INSTANTIATE_TEST_SUITE_P(
    HostilePeer, PrivacysetupHostilePeerProcess,
    ::testing::Values(Case{"FlipsThenPrivacyOn", 1, Sending::kFlips, 4s, false, false, 3000ms},
                      Case{"FlipsThenPrivacyOff", 1, Sending::kFlips, 4s, true, true, 3000ms},
                      Case{"AMegabyteExtensionPerEvent", 1, Sending::kExtensions, 4s, true, true, 3000ms},
                      Case{"SixtyFourGroupsFlooding", 64, Sending::kFlips, 4s, false, false, 3000ms},
                      Case{"CommentLines", 1, Sending::kComments, 4s, true, false, 3000ms},
                      Case{"NewServicesOnTheServiceList", 1, Sending::kNewServices, 4s, true, false, 1000ms},
                      Case{"AStreamThatFailsAsItOpens", 1, Sending::kFailsAtOnce, 4s, true, std::nullopt, 0ms},
                      Case{"NothingAfterOneChange", 1, Sending::kHeartbeats, 0s, true, false, 1000ms}),
    CaseName);

}  // namespace
