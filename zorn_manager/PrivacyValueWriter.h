#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/Persistence_Privacy_Interface.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_zorn::mngr {

// Stores the privacy mode the zorn manager observes on a thread of its own,
// so that whoever tells of a mode goes on at once: a store writes its whole
// file through and syncs it and its folder, which a busy disk may take a
// second to do, and the mediator tells the state machine of the mode only
// after the zorn manager. The newest mode is written: one that a newer mode
// replaced before its write began is not, since the stored mode is read
// only as the process starts.
class PrivacyValueWriter {
public:
    explicit PrivacyValueWriter(
        std::shared_ptr<pnc::pnc_service::pnc_service_persistence::Persistence_Privacy_Interface> persistence);
    // Writes a mode still waiting, then ends the thread.
    ~PrivacyValueWriter();
    PrivacyValueWriter(const PrivacyValueWriter&) = delete;
    PrivacyValueWriter& operator=(const PrivacyValueWriter&) = delete;

    // Returns at once; the mode is written next, unless a newer one comes first.
    void Store(bool value);

private:
    void Run();

    const std::shared_ptr<pnc::pnc_service::pnc_service_persistence::Persistence_Privacy_Interface> m_persistence;
    ara::log::Logger& m_logger;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<bool> m_waiting;
    bool m_ending = false;
    // Last: it starts once the rest is there.
    std::thread m_thread;
};

}  // namespace pnc::pnc_zorn::mngr
