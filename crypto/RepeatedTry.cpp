/*
 * A thread-local flag, saved and restored by nested scopes, decides the level at which a failure
 * line is begun.
 */
#include "crypto/RepeatedTry.h"

namespace pnc::pnc_common {
namespace {

thread_local bool t_repeating = false;

ara::log::LogLevel LevelOf(ara::log::LogLevel level) { return t_repeating ? ara::log::LogLevel::kDebug : level; }

}  // namespace

ara::log::LogStream RepeatedTry::Lines::LogWarn() const {
    return m_logger.WithLevel(LevelOf(ara::log::LogLevel::kWarn));
}

ara::log::LogStream RepeatedTry::Lines::LogError() const {
    return m_logger.WithLevel(LevelOf(ara::log::LogLevel::kError));
}

// With the flag already true, RepeatedTry(false) keeps it true, and its destructor puts true back.
RepeatedTry::RepeatedTry(bool repeats) : m_outer(t_repeating) { t_repeating = t_repeating || repeats; }

RepeatedTry::~RepeatedTry() { t_repeating = m_outer; }

}  // namespace pnc::pnc_common
