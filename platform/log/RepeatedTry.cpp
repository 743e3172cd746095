/*
 * Lowers the warn and error lines written through Lines to debug while a thread-local flag is set.
 */
#include "platform/log/RepeatedTry.h"

namespace ara::log {
namespace {

thread_local bool t_repeating = false;

LogLevel LevelOf(LogLevel level) { return t_repeating ? LogLevel::kDebug : level; }

}  // namespace

LogStream RepeatedTry::Lines::LogWarn() const { return m_logger.WithLevel(LevelOf(LogLevel::kWarn)); }

LogStream RepeatedTry::Lines::LogError() const { return m_logger.WithLevel(LevelOf(LogLevel::kError)); }

// An inner try with `repeats` false keeps the outer mark; the destructor restores the saved state.
RepeatedTry::RepeatedTry(bool repeats) : m_outer(t_repeating) { t_repeating = t_repeating || repeats; }

RepeatedTry::~RepeatedTry() { t_repeating = m_outer; }

}  // namespace ara::log
