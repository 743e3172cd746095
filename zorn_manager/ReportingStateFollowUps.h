#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log/Logger.h"

namespace pnc::pnc_service::ucr {

// What the callbacks on unknownRootCaCertificates and its elements reach: the
// transition check of a client's reportingState update, and the follow-up of
// an accepted one, each on a thread of its own. The threads are kept, not
// detached, so that Close can wait for them: no follow-up then runs on an
// object that is gone. Closed, it refuses every transition and starts nothing.
//
// The callbacks hold it weakly, since they live in the server's tree, which
// outlives the reporter.
class ReportingStateFollowUps {
public:
    using TransitionCheck = std::function<bool(const std::string& from, const std::string& to)>;
    using FollowUp = std::function<void(const std::string& id)>;

    explicit ReportingStateFollowUps(ara::log::Logger& logger);
    // Closes.
    ~ReportingStateFollowUps();
    ReportingStateFollowUps(const ReportingStateFollowUps&) = delete;
    ReportingStateFollowUps& operator=(const ReportingStateFollowUps&) = delete;

    void SetFunctions(TransitionCheck check, FollowUp followUp);
    // False without a check and once closed.
    bool Admit(const std::string& from, const std::string& to);
    // Runs the follow-up with the element's id text on a new thread; every
    // exception there is logged. Finished threads are joined here, so that they
    // do not pile up. Throws std::system_error when no thread can be started.
    void Start(const std::string& id);
    // Starts nothing more and waits for the running follow-ups. Not from a
    // follow-up thread.
    void Close();

private:
    struct Runner {
        std::thread thread;
        bool finished = false;
    };

    void Run(const FollowUp& followUp, const std::string& id);
    // With m_mutex held.
    void JoinFinished();

    ara::log::Logger& m_logger;
    // Guards the functions, the runners and the closed flag. Held while the
    // check runs, so that Close waits for a check in progress.
    std::mutex m_mutex;
    TransitionCheck m_check;
    FollowUp m_follow_up;
    std::list<Runner> m_runners;
    bool m_closed = false;
};

}  // namespace pnc::pnc_service::ucr
