/*
 * Produces the text of an event stream piece by piece, one piece for each call of Next. The first
 * call sends the snapshot, and later calls drain the subscriber's queue and serialise each object
 * as it is at that moment. The caller stops once finished is set, after sending the text returned
 * with it.
 */
#include "platform/zorn/server/events/EventStreamResponder.h"

#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "platform/zorn/server/ServerService.h"
#include "platform/zorn/server/routing/Representation.h"

namespace zorn::detail {
namespace {

std::string EventText(const std::string& type, const ara::rest::ogm::Object& data) {
    return "event: " + type + "\ndata: " + ara::rest::serialize::JSONSerializer().Serialize(data) + "\n\n";
}

}  // namespace

EventStreamResponder::EventStreamResponder(std::shared_ptr<EventSubscriber> subscriber, Snapshot snapshot,
                                           std::chrono::milliseconds heartbeat, bool isElementStream)
    : m_subscriber(std::move(subscriber)),
      m_snapshot(std::move(snapshot)),
      m_heartbeat(heartbeat),
      m_isElementStream(isElementStream) {}

std::string EventStreamResponder::Next(bool& finished) {
    finished = false;
    if (!m_snapshotSent) {
        m_snapshotSent = true;
        const auto snapshot = m_snapshot();
        // An empty snapshot would read as an update that clears every field.
        finished = !snapshot;
        return snapshot ? EventText("snapshot", *snapshot) : std::string();
    }
    // An empty result means either a timeout or a closed subscriber, so IsClosed has to tell the
    // two apart.
    const auto events = m_subscriber->Take(m_heartbeat);
    if (m_subscriber->IsClosed()) {
        finished = true;
        return {};
    }
    if (events.empty()) {
        return ":\n\n";
    }
    std::string text;
    for (const auto& event : events) {
        // A delete is written from the id and uri kept in the event, since the object itself may
        // be gone by now.
        if (event.type == "delete") {
            ara::rest::ogm::Object data;
            data.Set("id", ara::rest::ogm::String(event.id));
            data.Set("uri", ara::rest::ogm::String(event.uri));
            text += EventText(event.type, data);
            // Events queued behind this one are dropped with the stream. A resource's stream goes
            // on after the delete of one of its elements.
            if (m_isElementStream && event.uri == m_subscriber->GetPath()) {
                finished = true;
                return text;
            }
            continue;
        }
        const auto object = event.object.lock();
        // The event holds the object weakly, so an add or update whose object has died is skipped.
        if (!object) {
            continue;
        }
        if (const auto* service = dynamic_cast<const ServerService*>(object.get())) {
            text += EventText(event.type, Representation::ServiceSummary(*service));
        } else {
            text += EventText(event.type, object->ToOGM());
        }
    }
    // When every event was skipped, the client still gets the heartbeat comment.
    return text.empty() ? ":\n\n" : text;
}

}  // namespace zorn::detail
