// The privacy mode the zorn manager observes is stored on a thread of its
// own: whoever tells of a mode goes on while a store is held up, the newest
// mode is written next, and a mode still waiting is written as the writer
// ends.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/Persistence_Privacy_Interface.h"
#include "tests/common/BoundedThread.h"
#include "zorn_manager/PrivacyValueWriter.h"

namespace {

using pnc::pnc_zorn::mngr::PrivacyValueWriter;

// A persistence whose store of a mode, while held, waits as one syncing on a
// busy disk does.
class HeldPersistence : public pnc::pnc_service::pnc_service_persistence::Persistence_Privacy_Interface {
public:
    void StorePrivacyValue(bool value) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_begun.push_back(value);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held; });
        m_stored.push_back(value);
    }
    bool GetOldPrivacyValue(bool&) override { return false; }

    void Hold(bool held) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = held;
        m_changed.notify_all();
    }
    std::size_t Begun() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_begun.size();
    }
    std::vector<bool> Stored() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stored;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    std::vector<bool> m_begun;
    std::vector<bool> m_stored;
};

TEST(PrivacyValueWriter, TellingOfAModeNeverWaitsForAStoreAndTheNewestModeIsStoredNext) {
    const auto persistence = std::make_shared<HeldPersistence>();
    auto writer = std::make_unique<PrivacyValueWriter>(persistence);
    persistence->Hold(true);
    writer->Store(true);
    ASSERT_TRUE(pnc::test::Eventually([&] { return persistence->Begun() == 1; }));
    // The store of the first mode is held up: these return at once, and only
    // the last of them is written after it.
    writer->Store(false);
    writer->Store(true);
    writer->Store(false);
    persistence->Hold(false);
    ASSERT_TRUE(pnc::test::Eventually([&] { return persistence->Stored().size() == 2; }));
    EXPECT_EQ(persistence->Stored(), (std::vector<bool>{true, false}));

    // A mode that waits as the writer ends is written before it is gone.
    persistence->Hold(true);
    writer->Store(true);
    ASSERT_TRUE(pnc::test::Eventually([&] { return persistence->Begun() == 3; }));
    writer->Store(false);
    {
        pnc::test::BoundedThread ending([&] { writer.reset(); });
        persistence->Hold(false);
    }
    EXPECT_EQ(persistence->Stored(), (std::vector<bool>{true, false, true, false}));
}

}  // namespace
