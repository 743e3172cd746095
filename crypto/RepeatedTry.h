#pragma once

#include "platform/log/LogStream.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_common {

// Marks, for its life, the work of its thread as a try that repeats one which
// failed with the same token change records: the lines that say why a token
// change fails say what the failed try said before, and are written at debug
// level. Lines of other threads, and lines that tell of a step made, are not
// touched.
class RepeatedTry {
public:
    // The warn and error lines of a logger that say why a change fails.
    class Lines {
    public:
        explicit Lines(const ara::log::Logger& logger) : m_logger(logger) {}
        ara::log::LogStream LogWarn() const;
        ara::log::LogStream LogError() const;

    private:
        const ara::log::Logger& m_logger;
    };

    explicit RepeatedTry(bool repeats);
    ~RepeatedTry();
    // A copy would end the mark while the original still holds it.
    RepeatedTry(const RepeatedTry&) = delete;
    RepeatedTry& operator=(const RepeatedTry&) = delete;

private:
    bool m_outer;
};

}  // namespace pnc::pnc_common
