/*
 * Hands the newest value from Store to one writer thread through a single optional slot, guarded
 * by a mutex and signalled by a condition variable.
 */
#include "zorn_manager/PrivacyValueWriter.h"

#include <utility>

#include "app/RunCatching.h"
#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_zorn::mngr {

PrivacyValueWriter::PrivacyValueWriter(
    std::shared_ptr<pnc::pnc_service::pnc_service_persistence::Persistence_Privacy_Interface> persistence)
    : m_persistence(std::move(persistence)),
      m_logger(ara::log::CreateLogger("ZORN_MNG", "PnC Zorn manager")),
      m_thread([this] {
          pnc::platform::NameThisThread("pnc-privacy-kvs");
          Run();
      }) {}

PrivacyValueWriter::~PrivacyValueWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_one();
    m_thread.join();
}

void PrivacyValueWriter::Store(bool value) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting = value;
    }
    m_changed.notify_one();
}

void PrivacyValueWriter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_ending; });
        // The slot is tested rather than the end flag, so a value stored before the destructor ran
        // is still written before the thread ends.
        if (!m_waiting) {
            return;
        }
        const bool value = *m_waiting;
        m_waiting.reset();
        // Unlocked for the write, so Store does not wait for it; a value stored meanwhile is found
        // by the next wait's predicate, though its notify woke nobody.
        lock.unlock();
        RunCatching(m_logger, "CZornManager::PrivacyModeUpdate", [&] { m_persistence->StorePrivacyValue(value); });
        lock.lock();
    }
}

}  // namespace pnc::pnc_zorn::mngr
