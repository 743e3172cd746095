/*
 * Gathers one log line piece by piece and hands it to LogSink when the stream is destroyed.
 * Whether it is enabled is settled at construction: a disabled stream ignores the pieces and
 * writes nothing.
 */
#include "platform/log/LogStream.h"

#include "platform/log/LogSink.h"

namespace ara::log {

LogStream::LogStream(std::string context, LogLevel level, bool enabled)
    : m_context(std::move(context)), m_level(level), m_enabled(enabled) {}

LogStream::LogStream(LogStream&& other) noexcept
    : m_context(std::move(other.m_context)),
      m_level(other.m_level),
      m_enabled(other.m_enabled),
      m_text(std::move(other.m_text)) {
    // The moved-from stream still runs its destructor; disabling it keeps the line from being
    // written twice.
    other.m_enabled = false;
}

LogStream::~LogStream() {
    if (!m_enabled) {
        return;
    }
    // Destructors are noexcept by default, so an exception that escaped would end in
    // std::terminate.
    try {
        LogSink::Instance().Write(m_context, m_level, m_text.str());
    } catch (...) {
        // A log line is never worth ending the process for.
    }
}

LogStream& LogStream::operator<<(const std::string& value) {
    if (m_enabled) m_text << value;
    return *this;
}

LogStream& LogStream::operator<<(std::string_view value) {
    if (m_enabled) m_text << value;
    return *this;
}

LogStream& LogStream::operator<<(const char* value) {
    // Inserting a null char pointer into a standard stream is undefined, so a word stands in for
    // it.
    if (m_enabled) m_text << (value != nullptr ? value : "(null)");
    return *this;
}

LogStream& LogStream::operator<<(char value) {
    if (m_enabled) m_text << value;
    return *this;
}

LogStream& LogStream::operator<<(bool value) {
    // A standard stream would print 1 or 0 by default.
    if (m_enabled) m_text << (value ? "true" : "false");
    return *this;
}

LogStream& LogStream::operator<<(std::int8_t value) {
    // Streams treat std::int8_t as a character: without the cast, 65 would come out as A.
    if (m_enabled) m_text << static_cast<int>(value);
    return *this;
}

LogStream& LogStream::operator<<(std::uint8_t value) {
    // Widened for the same reason, so that 10 prints as digits and not as a line break.
    if (m_enabled) m_text << static_cast<unsigned>(value);
    return *this;
}

LogStream& LogStream::operator<<(const void* value) {
    if (m_enabled) m_text << value;
    return *this;
}

}  // namespace ara::log
