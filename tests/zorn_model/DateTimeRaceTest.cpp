#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/format/DateTime.h"
#include "tests/common/BoundedThread.h"
#include "zorn_model/ZornServer.h"

namespace {

using ara::rest::Uri;
using ara::rest::Uuid;

std::string Text(const ara::rest::ogm::Object& graph, const std::string& field) {
    const auto* text = ara::rest::ogm::Cast<ara::rest::ogm::String>(&graph.GetField(field)->GetValue());
    return text != nullptr ? text->GetValue() : std::string();
}

// A handler thread sets the date-times of an element while request threads
// serialise it, as a GET does (called directly: ThreadSanitizer does not see
// into the HTTP library's threads). Every serialisation shows whole values
// that were set.
TEST(DateTimeRaceTest, SettersRaceSerialisations) {
    const auto contract = ZornServer::PncContractObject::Make("0", Uuid::MakeV4(), Uri());
    const zorn::format::DateTime first(2020, 1, 1, 0, 0, 0, 0, "+00:00");
    contract->SetStartDate(first);
    contract->SetExpirationDate(first);
    std::set<std::string> written{first.GetValue()};
    for (int day = 1; day <= 28; ++day) {
        written.insert(zorn::format::DateTime(2021, 2, day, 3, 4, 5, 6000, "+00:00").GetValue());
    }

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    pnc::test::BoundedThread setter([&] {
        for (int day = 1; reads < 2000; day = day % 28 + 1) {
            const zorn::format::DateTime value(2021, 2, day, 3, 4, 5, 6000, "+00:00");
            contract->SetStartDate(value);
            contract->SetExpirationDate(value);
        }
        done = true;
    });
    std::mutex seenMutex;
    std::vector<std::string> seen;
    std::vector<std::unique_ptr<pnc::test::BoundedThread>> readers;
    for (int reader = 0; reader < 3; ++reader) {
        readers.push_back(std::make_unique<pnc::test::BoundedThread>([&] {
            do {
                const auto graph = contract->ToOGM();
                std::lock_guard<std::mutex> lock(seenMutex);
                seen.push_back(Text(graph, "startDate"));
                seen.push_back(Text(graph, "expirationDate"));
                ++reads;
            } while (!done);
        }));
    }
    setter.Join();
    for (auto& reader : readers) {
        reader->Join();
    }
    for (const auto& text : seen) {
        EXPECT_EQ(written.count(text), 1u) << text;
    }
}

// The status element's references are set while request threads serialise it.
TEST(DateTimeRaceTest, ReferenceSettersRaceSerialisations) {
    const auto status = ZornServer::PncStatusObject::Make("PncStatusObject", Uuid::MakeV4(), Uri());
    const auto activated = ZornServer::SwitchControlObject::Make("activationState", Uuid::MakeV4(), Uri());
    activated->SetSwitchValue("activated");
    const auto deactivated = ZornServer::SwitchControlObject::Make("activationState", Uuid::MakeV4(), Uri());
    deactivated->SetSwitchValue("deactivatedByUser");
    status->SetActivationState(activated);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    pnc::test::BoundedThread setter([&] {
        for (int round = 0; reads < 2000; ++round) {
            status->SetActivationState(round % 2 == 0 ? deactivated : activated);
        }
        done = true;
    });
    pnc::test::BoundedThread reader([&] {
        do {
            const auto graph = status->ToOGM();
            const auto* embedded =
                ara::rest::ogm::Cast<ara::rest::ogm::Object>(&graph.GetField("activationState")->GetValue());
            ASSERT_NE(embedded, nullptr);
            const std::string value = Text(*embedded, "switchValue");
            EXPECT_TRUE(value == "activated" || value == "deactivatedByUser") << value;
            ++reads;
        } while (!done);
    });
    setter.Join();
    reader.Join();
}

}  // namespace
