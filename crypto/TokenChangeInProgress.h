#pragma once

#include <string>

namespace pnc::pnc_common {

// Marks the named token change as in progress in this process for the
// scope's life: its stored record belongs to work still running, not to a
// change that ended without it, so that TokenChangeBacklog leaves it to its
// change. A change that spans several actions (a factory reset) holds one.
class TokenChangeInProgress {
public:
    explicit TokenChangeInProgress(std::string name);
    ~TokenChangeInProgress();
    // A copy would end the mark while the original still holds it.
    TokenChangeInProgress(const TokenChangeInProgress&) = delete;
    TokenChangeInProgress& operator=(const TokenChangeInProgress&) = delete;

    static bool Holds(const std::string& name);

private:
    std::string m_name;
};

}  // namespace pnc::pnc_common
