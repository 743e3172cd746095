#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace pnc::test {

// An environment variable set while it lives; its value before comes back
// after, or it goes again if it was not set.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : m_name(std::move(name)) {
        if (const char* outer = std::getenv(m_name.c_str())) {
            m_outer = outer;
        }
        ::setenv(m_name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_outer) {
            ::setenv(m_name.c_str(), m_outer->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // The value before, if it was set.
    const std::optional<std::string>& Outer() const { return m_outer; }

private:
    const std::string m_name;
    std::optional<std::string> m_outer;
};

// While it lives, a process started under AddressSanitizer keeps at most
// `megabytes` of what it frees in quarantine instead of up to 256 MiB, so
// that its resident size shows what it holds.
class SanitizerQuarantine {
public:
    explicit SanitizerQuarantine(int megabytes)
        : m_options("ASAN_OPTIONS", WithQuarantine(std::getenv("ASAN_OPTIONS"), megabytes)) {}

private:
    static std::string WithQuarantine(const char* outer, int megabytes) {
        return (outer != nullptr ? std::string(outer) + ":" : std::string()) +
               "quarantine_size_mb=" + std::to_string(megabytes);
    }

    ScopedEnvironment m_options;
};

}  // namespace pnc::test
