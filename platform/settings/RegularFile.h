#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>

namespace pnc::platform {

// A file the process reads whole, such as the store, the PIN, the REST secret,
// the ECU id or a configuration. Only a regular file no larger than a bound
// is read: opening a FIFO waits for a writer that may never come, and a device
// may give bytes without end. Symbolic links are followed.
class RegularFile {
public:
    enum class Outcome {
        kRead,
        kMissing,     // nothing under the path
        kUnreadable,  // no access, or a failed read
        kNotRegular,  // a FIFO, a device, a folder, a socket
        kTooLarge,
    };

    // Never blocks on what is no regular file and never throws for the file's sake.
    static RegularFile Read(const std::string& path, std::size_t maxBytes);

    Outcome GetOutcome() const { return m_outcome; }
    bool IsRead() const { return m_outcome == Outcome::kRead; }
    // The content once read.
    const std::string& Text() const { return m_text; }
    // Moves the content out, so that a secret has only the caller's copy.
    std::string TakeText() { return std::move(m_text); }
    // The file's permission bits once read.
    mode_t Mode() const { return m_mode; }
    // The system's error number of a missing or unreadable file.
    int Error() const { return m_error; }
    // Why the file was not read, to follow its path in a message: "cannot be
    // read", "is no regular file" or "is larger than N bytes".
    std::string Problem() const;

private:
    RegularFile(Outcome outcome, std::size_t maxBytes, int error = 0);

    Outcome m_outcome;
    std::size_t m_max_bytes;
    int m_error;
    mode_t m_mode = 0;
    std::string m_text;
};

}  // namespace pnc::platform
