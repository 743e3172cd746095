/*
 * Collects log lines in memory for as long as the object lives. The constructor registers it with
 * the process-wide LogSink, which then calls Record on whichever thread is logging; the destructor
 * takes it off again. A mutex of its own guards the lines, since readers do not hold the sink's.
 */
#include "platform/log/CaptureSink.h"

#include <algorithm>

#include "platform/log/LogSink.h"

namespace ara::log {

CaptureSink::CaptureSink() { LogSink::Instance().Attach(this); }

// Detach waits for the sink's lock, so no Record is still running when the lines are destroyed.
CaptureSink::~CaptureSink() { LogSink::Instance().Detach(this); }

void CaptureSink::Record(const std::string& context, LogLevel level, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(Line{context, level, text});
}

// Gives a copy, because other threads may add lines as soon as the lock is released.
std::vector<CaptureSink::Line> CaptureSink::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

// Takes no lock here: Count does, and the mutex is not recursive.
bool CaptureSink::Contains(const std::string& text) const { return Count(text) > 0; }

bool CaptureSink::ContainsFragment(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& line) { return line.text.find(fragment) != std::string::npos; });
}

std::size_t CaptureSink::Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_lines.begin(), m_lines.end(), [&](const Line& line) { return line.text == text; }));
}

void CaptureSink::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

}  // namespace ara::log
