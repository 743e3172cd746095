#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::detail {

// Splits the text of a server-sent event stream, in whatever pieces it
// arrives, into events: "event:" names the type, "data:" lines (joined by
// newlines) give the data, a blank line ends an event, lines starting with
// ":" are comments. Lines end with LF or CRLF, and each is capped.
class EventStreamParser {
public:
    struct Event {
        std::string type;
        std::string data;
    };
    // Guards against a stream that never ends an event.
    static constexpr std::size_t kMaxPending = 8 * 1024 * 1024;

    // A line longer than `maxLineBytes` (without its end) ends the stream.
    explicit EventStreamParser(std::size_t maxLineBytes = kMaxPending) : m_maxLineBytes(maxLineBytes) {}

    // Takes an event; false to read no further.
    using EventSink = std::function<bool(Event&& event)>;

    // Hands each event that the piece completes to `sink`, in order, until
    // the sink answers false; false then, and the parser takes nothing more.
    // Throws std::length_error when a line grows beyond its cap or an event
    // beyond kMaxPending.
    bool Feed(const char* data, std::size_t size, const EventSink& sink);
    // The events that the piece completes.
    std::vector<Event> Feed(const char* data, std::size_t size);

private:
    // False when the sink answered false to the event the line ended.
    bool Line(std::string_view line, const EventSink& sink);
    void CheckLine(std::size_t length) const;

    const std::size_t m_maxLineBytes;
    std::string m_pending;
    Event m_event;
    bool m_hasData = false;
};

}  // namespace zorn::detail
