#include "platform/zorn/client/events/EventStreamParser.h"

#include <stdexcept>

namespace zorn::detail {

bool EventStreamParser::Feed(const char* data, std::size_t size, const EventSink& sink) {
    // The pending rest holds no line end: only the new bytes are searched,
    // so that a long line that comes in small pieces is scanned once.
    std::size_t end = m_pending.size();
    m_pending.append(data, size);
    std::size_t start = 0;
    while ((end = m_pending.find('\n', end)) != std::string::npos) {
        std::string_view line(m_pending.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        CheckLine(line.size());
        if (!Line(line, sink)) {
            return false;
        }
        start = ++end;
    }
    m_pending.erase(0, start);
    // The pending rest may still lose the CR of its end.
    CheckLine(m_pending.empty() || m_pending.back() != '\r' ? m_pending.size() : m_pending.size() - 1);
    if (m_pending.size() + m_event.data.size() > kMaxPending) {
        throw std::length_error("event stream: event too large");
    }
    return true;
}

std::vector<EventStreamParser::Event> EventStreamParser::Feed(const char* data, std::size_t size) {
    std::vector<Event> events;
    Feed(data, size, [&](Event&& event) {
        events.push_back(std::move(event));
        return true;
    });
    return events;
}

void EventStreamParser::CheckLine(std::size_t length) const {
    if (length > m_maxLineBytes) {
        throw std::length_error("line over " + std::to_string(m_maxLineBytes) + " bytes");
    }
}

bool EventStreamParser::Line(std::string_view line, const EventSink& sink) {
    if (line.empty()) {
        if (m_hasData || !m_event.type.empty()) {
            Event event = std::move(m_event);
            m_event = Event();
            m_hasData = false;
            return sink(std::move(event));
        }
        return true;
    }
    // A comment is read no further than its first byte.
    if (line[0] == ':') {
        return true;
    }
    const auto colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') {
        value.remove_prefix(1);
    }
    if (field == "event") {
        m_event.type = value;
    } else if (field == "data") {
        if (m_hasData) {
            m_event.data += '\n';
        }
        m_event.data += value;
        m_hasData = true;
    }
    return true;
}

}  // namespace zorn::detail
