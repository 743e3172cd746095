#pragma once

#include "platform/log/LogStream.h"
#include "platform/log/Logger.h"

namespace ara::log {

// Marks, for its life, the work of its thread as a try that repeats one which
// failed the same way (the same token change records, tried again while the
// medium keeps failing): the lines that say why it fails, whichever layer
// writes them, say what the failed try said before, and are written at debug
// level. Lines of other threads, and lines that tell of a step made, are not
// touched.
class RepeatedTry {
public:
    // The warn and error lines of a logger that a repeated try says again:
    // why it fails, and what it finds before.
    class Lines {
    public:
        explicit Lines(const Logger& logger) : m_logger(logger) {}
        LogStream LogWarn() const;
        LogStream LogError() const;

    private:
        const Logger& m_logger;
    };

    explicit RepeatedTry(bool repeats);
    ~RepeatedTry();
    // A copy would end the mark while the original still holds it.
    RepeatedTry(const RepeatedTry&) = delete;
    RepeatedTry& operator=(const RepeatedTry&) = delete;

private:
    bool m_outer;
};

}  // namespace ara::log
