/*
 * Keeps one process-wide multiset of change names behind a mutex: each mark adds its name on
 * construction and takes it out on destruction, and Holds looks it up from whatever thread asks.
 */
#include "crypto/TokenChangeInProgress.h"

#include <mutex>
#include <set>
#include <utility>

namespace pnc::pnc_common {
namespace {

std::mutex& NamesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::multiset<std::string>& Names() {
    static std::multiset<std::string> names;
    return names;
}

}  // namespace

TokenChangeInProgress::TokenChangeInProgress(std::string name) : m_name(std::move(name)) {
    const std::lock_guard<std::mutex> names(NamesMutex());
    Names().insert(m_name);
}

TokenChangeInProgress::~TokenChangeInProgress() {
    const std::lock_guard<std::mutex> names(NamesMutex());
    // Erasing by iterator takes out one entry; erasing by value would also end another mark of the
    // same name.
    Names().erase(Names().find(m_name));
}

bool TokenChangeInProgress::Holds(const std::string& name) {
    const std::lock_guard<std::mutex> names(NamesMutex());
    return Names().count(name) != 0;
}

}  // namespace pnc::pnc_common
