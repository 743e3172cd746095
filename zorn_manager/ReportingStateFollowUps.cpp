/*
 * Runs the transition check on the caller's thread and each follow-up on a new one, with one mutex
 * over the state they share. Start lists a runner, whose thread sets its finished flag as its last
 * step, and a later Start joins and erases it. Close takes over the whole list and joins what is
 * left.
 */
#include "zorn_manager/ReportingStateFollowUps.h"

#include <exception>
#include <utility>

#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::ucr {

ReportingStateFollowUps::ReportingStateFollowUps(ara::log::Logger& logger) : m_logger(logger) {}

ReportingStateFollowUps::~ReportingStateFollowUps() { Close(); }

void ReportingStateFollowUps::SetFunctions(TransitionCheck check, FollowUp followUp) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_check = std::move(check);
    m_follow_up = std::move(followUp);
}

// The check runs with the mutex held, so it must not call back into this object: the mutex is not
// recursive.
bool ReportingStateFollowUps::Admit(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_closed && m_check && m_check(from, to);
}

void ReportingStateFollowUps::Start(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    JoinFinished();
    if (m_closed || !m_follow_up) {
        return;
    }
    // A list iterator stays valid while other runners come and go, and when Close swaps the lists,
    // so the thread can keep it.
    const auto runner = m_runners.emplace(m_runners.end());
    try {
        // The runner marks itself finished under the lock, which is held until it is in the list.
        runner->thread = std::thread([this, runner, id, followUp = m_follow_up] {
            pnc::platform::NameThisThread("pnc-ucr-update");
            Run(followUp, id);
            std::lock_guard<std::mutex> finished(m_mutex);
            runner->finished = true;
        });
    } catch (...) {
        // An entry left without a thread would make a later join throw.
        m_runners.erase(runner);
        throw;
    }
}

void ReportingStateFollowUps::Run(const FollowUp& followUp, const std::string& id) {
    m_logger.LogInfo() << "[UCR][CertificateResource] PostUpdateCallback: Changed certificate uuid: " << id;
    try {
        followUp(id);
    } catch (const std::exception& error) {
        m_logger.LogError() << "[UCR][CertificateResource] PostUpdateCallback FAILED - exception: " << error.what();
    } catch (...) {
        m_logger.LogError() << "[UCR][CertificateResource] PostUpdateCallback FAILED - unknown exception";
    }
}

void ReportingStateFollowUps::JoinFinished() {
    for (auto runner = m_runners.begin(); runner != m_runners.end();) {
        if (runner->finished) {
            runner->thread.join();
            runner = m_runners.erase(runner);
        } else {
            ++runner;
        }
    }
}

void ReportingStateFollowUps::Close() {
    std::list<Runner> running;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        running.swap(m_runners);
    }
    // Joined with the mutex released, since each thread still needs it to set its flag; holding it
    // here would deadlock.
    for (auto& runner : running) {
        runner.thread.join();
    }
}

}  // namespace pnc::pnc_service::ucr
