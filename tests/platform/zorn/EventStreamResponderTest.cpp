#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/server/events/EventStreamResponder.h"

namespace {

using zorn::detail::EventStreamResponder;
using zorn::detail::EventSubscriber;

// An element stream opened while the element is still there begins with its
// snapshot; one whose element went away before the first write (a removal
// between the request and the response) ends without any event, since an
// empty snapshot would reach the client as an update that clears every field.
TEST(EventStreamResponder, AnElementGoneBeforeItsSnapshotEndsTheStreamWithoutEvents) {
    struct Case {
        const char* name;
        bool present;
        std::string firstText;
        bool finished;
    };
    const Case cases[] = {
        {"present", true, "event: snapshot\ndata: {\"flag\":true}\n\n", false},
        {"gone", false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool present = c.present;
        EventStreamResponder responder(
            std::make_shared<EventSubscriber>("/service/resource/element"),
            [present]() -> std::optional<ara::rest::ogm::Object> {
                if (!present) {
                    return std::nullopt;
                }
                ara::rest::ogm::Object element;
                element.Set("flag", ara::rest::ogm::Bool(true));
                return element;
            },
            std::chrono::milliseconds(10), true);
        bool finished = !c.finished;
        EXPECT_EQ(responder.Next(finished), c.firstText);
        EXPECT_EQ(finished, c.finished);
    }
}

}  // namespace
