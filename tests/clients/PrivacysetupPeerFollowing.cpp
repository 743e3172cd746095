#include "tests/clients/PrivacysetupPeerFollowing.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/clients/HostilePrivacysetupPeer.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/HttpChunk.h"
#include "tests/common/ProcessUsage.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::test::privacysetup {
namespace {

using namespace std::chrono_literals;
using pnc::test::ChangingGroup;
using pnc::test::HostilePrivacysetupPeer;
using pnc::test::HttpChunk;
using pnc::test::MegabyteExtension;
using pnc::test::Repeated;
using Writer = HostilePrivacysetupPeer::Writer;
using SystemTime = std::chrono::system_clock::time_point;

constexpr std::size_t kMiB = 1024 * 1024;
// How long the process runs beside the peer before it is measured.
constexpr auto kSettle = 1s;
// How long the peer's last value is watched.
constexpr auto kAfterTheLastValue = 4s;
// A mode is handed on once the state machine, the last to hear of it, has.
constexpr const char* kHandedOn = "CStateMachinePnC::PrivacyModeUpdate notified for pr_mode = ";
constexpr const char* kSubscribed = "FSubscriptionStateCallback connection/subscription is SUCCESSFULLY!";
constexpr const char* kLost = "FSubscriptionStateCallback connection/subscription is FAILED!!";
// What the process writes for each mode it hands on, at info: the client,
// the mediator, the state machine and its fields.
constexpr std::size_t kLinesPerHandOn = 16;
// What the client writes for each update of a group it reads, whatever the
// update changes.
constexpr std::size_t kLinesPerUpdate = 3;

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

// About 64 KiB of updates to `value`, but for a flip to its opposite and back.
std::string Flips(bool value) {
    return Repeated(ChangingGroup::Update(value), 1400) + ChangingGroup::Update(!value) + ChangingGroup::Update(value);
}

std::string ExtendedUpdate(bool locationData) {
    const std::string update = ChangingGroup::Update(locationData);
    return HttpChunk(update + ":" + std::string(180 - update.size() - 2, '-') + "\n", MegabyteExtension());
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

std::chrono::milliseconds Since(SystemTime from, SystemTime at) {
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(at - from));
}

// A privacy-setup peer whose first group a test changes.
class Peer {
public:
    virtual ~Peer() = default;
    // Whether the peer opened a stream of a group (or counts as having one).
    virtual bool Opened() const = 0;
    // Sets the first group's locationData; when that was.
    virtual SystemTime Change(bool locationData) = 0;
    // When a stream that was open as the change `change` (from 0) was made
    // sent it, if one did and the peer knows.
    virtual std::optional<SystemTime> ToldAt(std::size_t /*change*/) const { return std::nullopt; }
    // What the peer tells of the run, for its report.
    virtual std::string Figures() const = 0;
    // Plain GETs of a group answered so far.
    virtual std::size_t StateReads() const { return 0; }
    // Openings of a group's stream that the peer failed so far.
    virtual std::size_t FailedOpenings() const { return 0; }
    // When the first group's stream ended and was opened from `from` to
    // `to`, for the report of a change handed on late: whether the process
    // read the change late, paused long, or read the opening late.
    virtual std::string StreamBetween(SystemTime /*from*/, SystemTime /*to*/) const { return ""; }
};

// The project's own peer, pnc-privacysetup, on the port of the process's
// configuration.
class ToolPeer : public Peer {
public:
    explicit ToolPeer(bool locationData)
        : m_tool(PNC_PRIVACYSETUP_TOOL, {"--location-data", locationData ? "true" : "false"}) {
        if (!m_tool.WaitForLineStartingWith("offered privacysetup ")) {
            throw std::runtime_error("pnc-privacysetup offers nothing");
        }
    }
    bool Opened() const override { return true; }
    SystemTime Change(bool locationData) override {
        const auto at = std::chrono::system_clock::now();
        m_tool.WriteLine(std::string("location-data ") + (locationData ? "true" : "false"));
        // Its answer, so that the changes keep their pace.
        m_tool.WaitForLineStartingWith("location-data ");
        return at;
    }
    std::string Figures() const override { return "pnc-privacysetup"; }

private:
    pnc::someip_tool_test::Tool_process m_tool;
};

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
// says until the first change, and from then on the first group holds the
// value of its last change, which every stream opened later gives in its
// snapshot, and a plain GET of the group too. What the first group's stream
// sends after a change: a flood keeps flooding with that value, the rest
// sends the value once and heartbeats (the one change: nothing).
class ScriptedPeer : public Peer {
public:
    explicit ScriptedPeer(const Case& entry)
        : m_case(entry),
          m_flood(!entry.lastValue.value_or(!entry.firstValue)),
          m_first(entry.firstValue),
          m_peer([this](Writer& writer) { return ListGroups(writer); },
                 [this](Writer& writer) { return GroupStream(writer); }, nullptr,
                 [this](Writer& writer) { return ServiceStream(writer); },
                 [this](Writer& writer) { return GroupState(writer); }) {}

    std::string Endpoint() const { return m_peer.Endpoint(); }
    bool Opened() const override { return m_opened; }
    std::size_t Accepted() const { return m_peer.Accepted(); }

    SystemTime Change(bool locationData) override {
        m_finished = true;
        return m_first.Change(locationData);
    }
    std::optional<SystemTime> ToldAt(std::size_t change) const override { return m_first.ToldAt(change); }

    std::string Figures() const override {
        return std::to_string(m_peer.Accepted()) + " connections, " + std::to_string(m_peer.StateReads()) +
               " plain reads of a group";
    }
    std::size_t StateReads() const override { return m_peer.StateReads(); }
    std::size_t FailedOpenings() const override { return m_failedOpenings; }
    std::string StreamBetween(SystemTime from, SystemTime to) const override {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        std::string text;
        for (const auto& [at, what] : m_streamTimes) {
            if (at < from || at >= to) {
                continue;
            }
            text += (text.empty() ? "" : ", ") + what + " at " + std::to_string(Since(from, at).count()) + " ms";
        }
        return text.empty() ? "; the stream neither ended nor opened after the change"
                            : "; after the change the stream " + text;
    }

private:
    std::size_t GroupOf(const std::string& target) const {
        std::size_t group = 0;
        while (group < m_case.groups && target != "/privacysetup/privacyGroups/" + GroupId(group)) {
            ++group;
        }
        return group;
    }

    bool GroupState(Writer& writer) {
        const std::size_t group = GroupOf(writer.Target());
        const bool locationData = group == 0 ? m_first.LocationData() : true;
        switch (m_case.answering) {
            case Answering::kState:
                break;
            case Answering::kEndlessBody:
                return writer.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"name\": \"") &&
                       Repeat(writer, [](std::size_t) { return std::string(64 * 1024, 'n'); });
            case Answering::kTrickle:
                if (!writer.Send(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n")) {
                    return false;
                }
                return Repeat(writer, [](std::size_t) {
                    std::this_thread::sleep_for(50ms);
                    return std::string(" ");
                });
            case Answering::kServerError:
                return writer.Send("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
            case Answering::kHugeBody:
                return HostilePrivacysetupPeer::Json(writer, m_hugeState);
            case Answering::kContrary:
                return HostilePrivacysetupPeer::Json(writer, Group(group, !locationData));
        }
        return HostilePrivacysetupPeer::Json(writer, Group(group, locationData));
    }

    // The first group's stream opens as the case says (and tells of the
    // changes once it was) and then behaves: an update at each change, a
    // heartbeat every 100 ms otherwise.
    bool OpenAndBehave(Writer& writer) {
        const bool extended = m_case.sending == Sending::kExtendedOpenings;
        std::string opening = std::string("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n") +
                              (extended ? "Transfer-Encoding: chunked\r\n" : "") + "\r\n";
        if (m_case.sending == Sending::kCommentsBeforeTheState) {
            opening += m_comments;
        }
        m_opened = true;
        return m_first.Stream(
            writer, opening, [](bool locationData) { return Group(0, locationData); },
            [&](const std::string& event) { return extended ? HttpChunk(event, MegabyteExtension()) : event; },
            extended ? HttpChunk(":\n\n") : ":\n\n");
    }

    bool ListGroups(Writer& writer) {
        std::string list;
        for (std::size_t group = 0; group < m_case.groups; ++group) {
            list += (group == 0 ? "" : ", ") + Group(group, group == 0 ? m_first.LocationData() : true);
        }
        return HostilePrivacysetupPeer::Json(writer, R"({"elements": [)" + list + "]}");
    }

    bool GroupStream(Writer& writer) {
        const std::size_t group = GroupOf(writer.Target());
        if (group != 0) {
            return SendGroupStream(writer, group);
        }
        RecordStream("opened");
        const bool sent = SendGroupStream(writer, group);
        RecordStream("ended");
        return sent;
    }

    void RecordStream(const char* what) {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        m_streamTimes.emplace_back(std::chrono::system_clock::now(), what);
    }

    bool SendGroupStream(Writer& writer, std::size_t group) {
        const bool first = group == 0;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
        if (m_case.sending == Sending::kFailsAtOnce ||
            (m_case.sending == Sending::kFailsUntilTheFirstChange && !m_finished)) {
            m_opened = true;
            ++m_failedOpenings;
            return writer.Send(head + "Transfer-Encoding: chunked\r\n\r\n") &&
                   Repeat(writer, [](std::size_t) { return std::string(64 * 1024, '0'); });
        }
        if (m_case.sending == Sending::kEveryGroupChanges) {
            return first ? OpenAndBehave(writer) : FollowTheFirst(writer, group);
        }
        if (m_case.sending == Sending::kCostlyOpeningsUntilTheFirstChange) {
            if (m_finished) {
                return OpenAndBehave(writer);
            }
            m_opened = true;
            return writer.Send(head + "Transfer-Encoding: chunked\r\n\r\n" +
                               HttpChunk("event: snapshot\ndata: " + Group(0, m_first.LocationData()) + "\n\n",
                                         MegabyteExtension())) &&
                   Repeat(writer, [this](std::size_t) { return m_extendedUpdates[m_first.LocationData()]; });
        }
        if (first && (m_case.sending == Sending::kExtendedOpenings ||
                      m_case.sending == Sending::kCommentsBeforeTheState ||
                      m_case.sending == Sending::kFailsUntilTheFirstChange)) {
            return OpenAndBehave(writer);
        }
        const bool chunked = m_case.sending == Sending::kExtensions;
        const auto frame = [chunked](const std::string& text) { return chunked ? HttpChunk(text) : text; };
        const auto [inTheSnapshot, snapshotValue] = m_first.Await(0, 0ms);
        const std::string snapshot =
            "event: snapshot\ndata: " + Group(group, first ? snapshotValue : true) + "\n\n";
        if (!writer.Send(head + (chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n") + frame(snapshot))) {
            return false;
        }
        m_opened = m_opened || first;
        bool told = false;
        for (std::size_t round = 0;; ++round) {
            std::string text;
            bool value = m_flood;
            if (first && m_finished) {
                const auto [changes, held] = m_first.Await(0, 0ms);
                value = held;
                if (m_case.sending == Sending::kFlips && m_case.groups > 1) {
                    m_first.Telling(inTheSnapshot, changes);
                    text = Repeated(ChangingGroup::Update(value), 1400);
                } else if (!told) {
                    m_first.Telling(inTheSnapshot, changes);
                    told = true;
                    text = frame(ChangingGroup::Update(value));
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
                m_first.Set(value);
            }
        }
    }

    // Another group's stream: its state, then an update at each change of
    // the first group, flipping its own locationData, and a heartbeat every
    // 100 ms otherwise.
    bool FollowTheFirst(Writer& writer, std::size_t group) {
        auto [told, ignored] = m_first.Await(0, 0ms);
        if (!writer.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\nevent: snapshot\ndata: " +
                         Group(group, told % 2 == 0) + "\n\n")) {
            return false;
        }
        for (;;) {
            const auto [changes, value] = m_first.Await(told, 100ms);
            std::string text = ":\n\n";
            if (changes != told) {
                told = changes;
                text = ChangingGroup::Update(told % 2 == 0);
            }
            if (!writer.Send(text)) {
                return false;
            }
        }
    }

    // A heartbeat's pause, which the first change ends when `untilFinished`.
    void Quiet(bool untilFinished) {
        if (untilFinished) {
            m_first.Await(0, 100ms);
        } else {
            std::this_thread::sleep_for(100ms);
        }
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
    const std::string m_comments = Repeated(":\n", kMiB / 2);
    const std::string m_hugeState = R"({"name": ")" + std::string(4 * kMiB, 'n') + R"("})";
    // The first group's locationData.
    ChangingGroup m_first;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_opened{false};
    mutable std::mutex m_streamMutex;
    // When the first group's stream opened and ended.
    std::vector<std::pair<SystemTime, std::string>> m_streamTimes;
    std::atomic<std::size_t> m_failedOpenings{0};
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

// Whether a line written at `at` (to the millisecond) may come from `from` on.
bool NotBefore(SystemTime at, SystemTime from) { return at >= std::chrono::floor<std::chrono::milliseconds>(from); }

// When the first line with `fragment` at or after `from` was written.
std::optional<SystemTime> FirstLineAfter(const pnc::test::AppProcess::Strings& lines, const std::string& fragment,
                                         SystemTime from) {
    for (const auto& line : lines) {
        if (line.find(fragment) != std::string::npos && NotBefore(LineTime(line), from)) {
            return LineTime(line);
        }
    }
    return std::nullopt;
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
    return Since(from, handOns[settled].at);
}

// A change of the first group's locationData: when the test made it, and
// when the process could first learn of it, which is when a stream that was
// open sent it, where one did.
struct Change {
    SystemTime at;
    bool locationData;
    SystemTime told;
};

// How long after the change `index` the process followed it: at once when
// the last mode it handed on before was the change's, else when it first
// handed on the mode the peer held then, the change's or a later one's; nothing
// when it did not. A mode is handed on only when it differs from the last,
// and a stream back after changes it missed hands on only the newest.
std::optional<std::chrono::milliseconds> FollowedAfter(const std::vector<HandOn>& handOns,
                                                       const std::vector<Change>& changes, std::size_t index) {
    const auto from = changes[index].told;
    const bool prMode = !changes[index].locationData;
    std::optional<bool> shown;  // at `from`
    for (const auto& handOn : handOns) {
        if (!NotBefore(handOn.at, from)) {
            shown = handOn.prMode;
            continue;
        }
        if (shown == prMode) {
            break;
        }
        // The mode the peer held as the process handed this one on, to the
        // millisecond, as the lines are.
        bool held = prMode;
        for (std::size_t later = index + 1;
             later < changes.size() && std::chrono::floor<std::chrono::milliseconds>(changes[later].told) <= handOn.at;
             ++later) {
            held = !changes[later].locationData;
        }
        if (handOn.prMode == held) {
            return Since(from, handOn.at);
        }
    }
    return shown == prMode ? std::optional(std::chrono::milliseconds(0)) : std::nullopt;
}

// The modes handed on from `from` on that were outdated, as "<mode> after
// <ms since `from`> ms": a change made at least `bound` before had replaced
// them, and no change since brought them back.
std::string Outdated(const std::vector<HandOn>& handOns, const std::vector<Change>& changes, SystemTime from,
                     std::chrono::milliseconds bound) {
    std::string outdated;
    for (const auto& handOn : handOns) {
        if (!NotBefore(handOn.at, from)) {
            continue;
        }
        // The modes the peer held within `bound` before: the process may not
        // have read the later of them yet.
        std::optional<bool> held;
        bool heldSince = false;
        for (const auto& change : changes) {
            // To the millisecond, as the lines are.
            const auto made = std::chrono::floor<std::chrono::milliseconds>(change.told);
            if (made + bound <= handOn.at) {
                held = !change.locationData;
            } else if (made <= handOn.at) {
                heldSince = heldSince || !change.locationData == handOn.prMode;
            }
        }
        if (held && *held != handOn.prMode && !heldSince) {
            outdated += std::string(outdated.empty() ? "" : ", ") + (handOn.prMode ? "true" : "false") + " after " +
                        std::to_string(Since(from, handOn.at).count()) + " ms";
        }
    }
    return outdated;
}

std::string Milliseconds(std::optional<std::chrono::milliseconds> time) {
    return time ? std::to_string(time->count()) + " ms" : std::string("never");
}

std::unique_ptr<Peer> PeerOf(const Case& entry, pnc::test::AppFolders& folders) {
    if (entry.sending == Sending::kOrdinary) {
        // On the port the process's configuration names.
        return std::make_unique<ToolPeer>(entry.firstValue);
    }
    auto peer = std::make_unique<ScriptedPeer>(entry);
    folders.etc.Change("privacysetup_conf.json",
                       [&](nlohmann::json& settings) { settings["registries"] = {peer->Endpoint()}; });
    return peer;
}

}  // namespace

void PrintTo(const Case& entry, std::ostream* out) { *out << entry.name; }

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

void FollowThePeer(const Case& entry) {
    const auto began = std::chrono::steady_clock::now();
    pnc::provisioning::FreshToken token;
    pnc::test::AppFolders folders;
    const auto peer = PeerOf(entry, folders);
    std::unique_ptr<pnc::test::AppProcess> app;
    {
        // A process that parses without end fills a quarantine however
        // little it holds.
        const pnc::test::SanitizerQuarantine quarantine(4);
        std::optional<pnc::test::ScopedEnvironment> slowStore;
        if (entry.slowStoreSync > 0ms) {
            slowStore.emplace("PNC_TEST_SLOW_STORE_SYNC", std::to_string(entry.slowStoreSync.count()));
        }
        app = std::make_unique<pnc::test::AppProcess>();
    }
    ASSERT_TRUE(app->WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
    ASSERT_TRUE(pnc::test::Eventually([&] { return peer->Opened(); }, 30s));
    if (entry.sending != Sending::kFailsAtOnce && entry.sending != Sending::kFailsUntilTheFirstChange) {
        ASSERT_TRUE(app->WaitForLine("retrieved and forwarded the initial pr_mode = ", 1, 30s));
    }
    std::this_thread::sleep_for(kSettle);

    const auto start = std::chrono::steady_clock::now();
    const auto startAt = std::chrono::system_clock::now();
    const auto cpu = pnc::test::CpuTimeOf(app->Pid());
    const std::size_t resident = pnc::test::ResidentBytesOf(app->Pid());
    const std::size_t lines = app->Lines().size();
    std::this_thread::sleep_for(entry.flood);
    if (entry.sending == Sending::kFailsUntilTheFirstChange) {
        // The peer behaves just after an opening failed, when the process
        // waits longest for the next.
        const std::size_t failed = peer->FailedOpenings();
        ASSERT_TRUE(pnc::test::Eventually([&] { return peer->FailedOpenings() > failed; }, 30s));
    } else if (entry.sending == Sending::kCostlyOpeningsUntilTheFirstChange) {
        // The peer behaves just after a plain read began, which the process
        // waits for before it opens the stream again.
        const std::size_t reads = peer->StateReads();
        ASSERT_TRUE(pnc::test::Eventually([&] { return peer->StateReads() > reads; }, 30s));
    }
    std::vector<Change> changes;
    const auto firstChange = std::chrono::steady_clock::now();
    for (std::size_t change = 0; entry.lastValue && change < entry.changes; ++change) {
        if (change > 0) {
            std::this_thread::sleep_until(firstChange + change * entry.period);
        }
        const bool locationData = change % 2 == 0 ? *entry.lastValue : !*entry.lastValue;
        const SystemTime at = peer->Change(locationData);
        changes.push_back({at, locationData, at});
    }
    std::this_thread::sleep_for(kAfterTheLastValue);
    for (std::size_t change = 0; change < changes.size(); ++change) {
        changes[change].told = std::max(changes[change].at, peer->ToldAt(change).value_or(changes[change].at));
    }
    const auto run = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const auto cpuUsed = pnc::test::CpuTimeOf(app->Pid()) - cpu;
    const std::size_t residentNow = pnc::test::ResidentBytesOf(app->Pid());
    const auto all = app->Lines();
    const std::size_t linesAMinute = (all.size() - lines) * 60000 / static_cast<std::size_t>(run.count());
    const auto handOns = HandOns(all);
    const auto handedOn = std::count_if(handOns.begin(), handOns.end(),
                                        [&](const HandOn& handOn) { return NotBefore(handOn.at, startAt); });
    const auto handOnsAMinute = static_cast<std::size_t>(handedOn * 60000 / run.count());

    // Each change's mode (locationData true is privacy off) is the
    // process's within the bound from when the peer sent it, or by the time
    // the stream is back; the last one is handed on for good.
    std::vector<std::chrono::milliseconds> latencies;
    std::size_t inTime = 0;
    for (std::size_t change = 0; change < changes.size(); ++change) {
        const bool prMode = !changes[change].locationData;
        const auto latency = change + 1 == changes.size() ? SettledAfter(handOns, prMode, changes[change].told)
                                                           : FollowedAfter(handOns, changes, change);
        const auto sinceFirst = Since(changes.front().at, changes[change].at);
        const auto bound = std::max({entry.bound, entry.back - sinceFirst, entry.followedAgain - sinceFirst});
        EXPECT_TRUE((latency && *latency <= bound) || entry.inTimePerMille < 1000)
            << "change " << change + 1 << " of " << changes.size() << ", " << sinceFirst.count()
            << " ms after the first, sent by the peer " << Since(changes[change].at, changes[change].told).count()
            << " ms after it was made: handed on after " << Milliseconds(latency) << ", bound " << bound.count()
            << " ms"
            << peer->StreamBetween(changes[change].at, changes[change].at + std::max(bound, latency.value_or(bound)));
        if (latency) {
            latencies.push_back(*latency);
            inTime += *latency <= bound;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    const auto back = changes.empty() || entry.back == 0ms
                          ? std::nullopt
                          : FirstLineAfter(all, kSubscribed, changes.front().at);
    std::cout << entry.name << ": " << inTime << " of " << changes.size() << " changes handed on in time, after "
              << (latencies.empty() ? std::string("-")
                                    : std::to_string(latencies[latencies.size() / 2].count()) + " ms (median), " +
                                          std::to_string(latencies.back().count()) + " ms (most)")
              << (entry.back > 0ms ? ", stream back after " +
                                         Milliseconds(back ? std::optional(Since(changes.front().at, *back))
                                                           : std::nullopt)
                                   : std::string())
              << ", CPU " << cpuUsed.count() * 100 / run.count() << "." << cpuUsed.count() * 1000 / run.count() % 10
              << "% of a core, resident " << resident / 1024
              << " -> " << residentNow / 1024 << " KiB, " << linesAMinute << " lines a minute, " << handOns.size()
              << " modes handed on, " << peer->Figures() << ", in " << run.count() << " ms of "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count()
              << " s" << std::endl;
    if (entry.back > 0ms) {
        ASSERT_TRUE(back) << "the stream was not back";
        EXPECT_LE(Since(changes.front().at, *back), entry.back);
    }
    EXPECT_GE(inTime * 1000, changes.size() * entry.inTimePerMille) << "changes handed on in time";
    if (entry.ordinary) {
        EXPECT_EQ(app->Count("sent more than its share of"), 0u) << "streams dropped";
        EXPECT_EQ(Outdated(handOns, changes, startAt, entry.bound), "") << "modes handed on that a newer one replaced";
    }
    if (entry.followedAgain > 0ms) {
        // The stream was dropped and its openings owed: its state was read by plain GETs meanwhile, and it was
        // never taken for lost.
        EXPECT_GT(peer->StateReads(), 0u);
        EXPECT_EQ(app->Count(kLost), 0u);
    }
    if (!entry.lastValue) {
        // The group's state was never read: no mode was handed on.
        EXPECT_TRUE(handOns.empty());
    }
    EXPECT_LT(cpuUsed.count() * 10, run.count()) << "ms of CPU time in " << run.count() << " ms";
    EXPECT_LT(residentNow, resident + 8 * kMiB) << "bytes resident, from " << resident;
    // Beyond the lines of the modes it hands on.
    // Beyond the lines of the modes it hands on and, of an ordinary peer, of
    // the updates of its groups.
    const std::size_t updatesAMinute =
        entry.ordinary ? entry.groups * changes.size() * 60000 / static_cast<std::size_t>(run.count()) : 0;
    EXPECT_LT(linesAMinute, 600u + kLinesPerHandOn * handOnsAMinute + kLinesPerUpdate * updatesAMinute);
    EXPECT_EQ(app->StopOnSignal(SIGTERM, 10s), 0) << app->StopLines();
}

}  // namespace pnc::test::privacysetup
