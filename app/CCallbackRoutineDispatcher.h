#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include <boost/any.hpp>

#include "common/CommonRoutineActionType.h"

namespace pnc::routine_intf {

// Lets one object store a callable in another, keyed by routine kind, so the
// receiver can run it later without knowing who installed it. Routines are
// installed only while the process wires its components (main thread, before
// anything runs) and only read afterwards, so the map has no lock.
class CCallbackRoutineDispatcher {
public:
    using RoutineKind = pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE;

    CCallbackRoutineDispatcher() = default;
    virtual ~CCallbackRoutineDispatcher() = default;

    // Marks the object ended; nothing else.
    virtual void EndAllStuff();

    // Stores `routine` (a std::function of the kind's signature) under `kind`,
    // replacing an earlier one.
    void RegisterCallbackRoutine(RoutineKind kind, boost::any routine);

    // Runs the std::function<TResult()> stored under `kind`. A missing routine
    // yields TResult{} silently; one of another type, an empty one or one that
    // throws yields TResult{} and a log line.
    template <typename TResult = bool>
    TResult ExecuteCallbackRoutine(RoutineKind&& kind) const {
        const auto entry = m_routines.find(kind);
        if (entry == m_routines.end()) {
            return TResult{};
        }
        try {
            return boost::any_cast<const std::function<TResult()>&>(entry->second)();
        } catch (...) {
            LogFailure("T1");
            return TResult{};
        }
    }

    // Runs the three-argument routine stored under `kind` (EVSE id, certificate,
    // V2G flag). The unknown-root report takes both texts by rvalue reference
    // and gets them moved in; every other kind takes them by value. Failures as
    // in the form without arguments.
    template <typename TResult = bool>
    TResult ExecuteCallbackRoutine(RoutineKind&& kind, std::string first, std::string second, bool flag) const {
        const auto entry = m_routines.find(kind);
        if (entry == m_routines.end()) {
            return TResult{};
        }
        try {
            if (kind == RoutineKind::E_CRAT_UnknownRootCertificateReport) {
                using Routine = std::function<TResult(std::string&&, std::string&&, bool)>;
                return boost::any_cast<const Routine&>(entry->second)(std::move(first), std::move(second), flag);
            }
            using Routine = std::function<TResult(std::string, std::string, bool)>;
            return boost::any_cast<const Routine&>(entry->second)(std::move(first), std::move(second), flag);
        } catch (...) {
            LogFailure("T3");
            return TResult{};
        }
    }

    bool IsEnded() const { return m_ended; }

private:
    static void LogFailure(const char* form);

    bool m_ended = false;
    std::unordered_map<RoutineKind, boost::any> m_routines;
};

}  // namespace pnc::routine_intf
