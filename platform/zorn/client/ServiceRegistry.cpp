/*
 * Keeps the local services in step with the server's stream and answers lookups from them or from
 * a fresh read of the server's root. Subscribe stores the query and opens the stream, whose events
 * reach OnStreamEvent and go on to Synchronise or ForgetService. New services come from
 * MakeService, which uses the owning client's factory while that client lives. m_mutex guards the
 * query and the owner, m_syncMutex the list changes of Synchronise; neither is held by these
 * methods while they call a factory or callbacks.
 */
#include "platform/zorn/client/ServiceRegistry.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/zorn/client/Client.h"
#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/common/detail/Values.h"
#include "platform/zorn/common/rest/ogm/Array.h"

namespace zorn {

using ara::rest::ogm::Array;
using ara::rest::ogm::Cast;
using ara::rest::ogm::Object;

namespace {

// Null when the field is missing or no array. That differs from an empty list: in a snapshot an
// empty list drops every service, while null changes nothing.
const Array* ServiceList(const Object& root) {
    const auto* field = root.GetField("services");
    return field != nullptr ? Cast<Array>(&field->GetValue()) : nullptr;
}

}  // namespace

// The client must not be null, since its endpoint gives the registry its URI, its name and,
// through a version 5 Uuid, the same id on each run. It is not moved because the other arguments
// still read it.
ServiceRegistry::ServiceRegistry(std::shared_ptr<ara::rest::Client> client)
    : XObject(client, ara::rest::Uuid::MakeV5(client->GetEndpoint().ToString()), client->GetEndpoint(),
              client->GetEndpoint().ToString()) {}

ServiceRegistry::ServiceRegistry(const ara::rest::Uri& endpoint)
    : ServiceRegistry(std::make_shared<ara::rest::Client>(endpoint, ara::rest::ClientConfiguration())) {}

void ServiceRegistry::SetOwner(std::weak_ptr<Client> owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_owner = std::move(owner);
}

std::vector<std::shared_ptr<Service>> ServiceRegistry::GetServices(const Query& query, bool cachedOnly) {
    std::vector<std::shared_ptr<Service>> services;
    if (cachedOnly) {
        for (const auto& child : GetChildren()) {
            if (query.Matches(child->GetName()) && !child->IsDeleted()) {
                // The cast is unchecked and relies on the children being Services, as Add and
                // Synchronise attach them.
                services.push_back(std::static_pointer_cast<Service>(child));
            }
        }
        return services;
    }
    const auto root = FetchObject(*GetClient(), "/", "Service list");
    if (!root) {
        return services;
    }
    const Array* list = ServiceList(*root);
    for (std::size_t i = 0; list != nullptr && i < list->Size(); ++i) {
        const auto* summary = Cast<Object>(&list->At(i));
        if (summary == nullptr || !query.Matches(detail::StringFieldText(*summary, "name"))) {
            continue;
        }
        // A service already held is returned as the same object. Others are made for the caller
        // but not attached, so two calls can give two objects for one URI until Add takes one.
        auto held = std::dynamic_pointer_cast<Service>(FindByUriRecursive(detail::StringFieldText(*summary, "uri")));
        auto service = held ? held : MakeService(*summary);
        if (service) {
            services.push_back(std::move(service));
        }
    }
    return services;
}

bool ServiceRegistry::Add(std::shared_ptr<Service> service) { return AttachChild(service); }

std::shared_ptr<Subscription> ServiceRegistry::Subscribe(const Query& query, bool /*unused*/,
                                                         ara::rest::EventPolicy policy, std::uint64_t intervalUs,
                                                         const std::string& /*unusedText*/) {
    {
        // Stored before the stream opens, since its first snapshot is filtered by it. It replaces
        // an earlier query, and services it does not admit leave with the next snapshot.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_query = query;
    }
    return OpenSubscription(policy, intervalUs);
}

std::shared_ptr<Service> ServiceRegistry::MakeService(const Object& summary) {
    try {
        const auto uuidText = detail::StringFieldText(summary, "id");
        // A missing id is accepted and gives a default Uuid, while a malformed one throws and the
        // service is ignored.
        const auto uuid = uuidText.empty() ? ara::rest::Uuid() : ara::rest::Uuid::FromString(uuidText);
        const auto uri = ara::rest::Uri::Builder(detail::StringFieldText(summary, "uri")).ToUri();
        std::shared_ptr<Client> owner;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The shared pointer keeps the client alive during the factory call, which runs after
            // the lock is released.
            owner = m_owner.lock();
        }
        const std::string name = detail::StringFieldText(summary, "name");
        return owner ? owner->MakeService(GetClient(), uuid, uri, name)
                     : std::make_shared<Service>(GetClient(), uuid, uri, name);
    } catch (const std::invalid_argument& error) {
        // Throttled, as a server may repeat the same bad entry; the note tells of the lines held
        // back.
        if (const auto heldBack = m_ignoredLines.Admit()) {
            detail::LibraryLogger().LogWarn() << "A service of " << GetUri().ToString()
                                              << " was ignored: " << error.what()
                                              << ara::log::LogThrottle::HeldBackNote(*heldBack);
        }
        return nullptr;
    }
}

void ServiceRegistry::OnStreamEvent(const std::string& type, const Object& data) {
    if (type == "snapshot") {
        if (const Array* list = ServiceList(data)) {
            Synchronise(*list, true);
        }
    } else if (type == "add") {
        Array one;
        one.Append(data);
        Synchronise(one, false);
    } else if (type == "delete") {
        if (const auto service = FindByUriRecursive(detail::StringFieldText(data, "uri"))) {
            ForgetService(service);
        }
    }
}

void ServiceRegistry::OnStreamState(ara::rest::SubscriptionState state) {
    // In other states the services stay, so that a stream that may recover does not make them come
    // and go.
    if (state != ara::rest::SubscriptionState::kInvalid) {
        return;
    }
    for (const auto& service : GetChildren()) {
        ForgetService(service);
    }
}

void ServiceRegistry::ForgetService(const std::shared_ptr<BaseXObject>& service) {
    // Callbacks run only if this call took the service out, so a removal learned of twice is told
    // once.
    if (DetachChild(service)) {
        RunPostCallbacks(PostEvent::kRemove, service, this);
    }
}

void ServiceRegistry::Synchronise(const Array& services, bool complete) {
    Query query;
    {
        // A copy, so that a Subscribe on another thread cannot change the filter halfway through
        // the list.
        std::lock_guard<std::mutex> lock(m_mutex);
        query = m_query;
    }
    std::vector<const Object*> listed;
    for (std::size_t i = 0; i < services.Size(); ++i) {
        const auto* summary = Cast<Object>(&services.At(i));
        if (summary != nullptr && query.Matches(detail::StringFieldText(*summary, "name"))) {
            listed.push_back(summary);
        }
    }
    const std::size_t most = GetClient()->GetConfiguration().maxFollowedServices;
    // The program's factory runs without any lock held, for no more services
    // than can be followed (a complete list may replace every one held).
    const std::size_t staying = complete ? 0 : GetSize();
    std::vector<std::shared_ptr<Service>> made;
    std::size_t beyond = 0;
    for (const auto* summary : listed) {
        if (FindByUriRecursive(detail::StringFieldText(*summary, "uri"))) {
            continue;
        }
        // With a limit of 10 and 10 services held, an "add" gives 10 + 0 >= 10: the service is
        // counted as beyond and the factory is not called.
        if (staying + made.size() >= most) {
            ++beyond;
        } else if (auto service = MakeService(*summary)) {
            made.push_back(std::move(service));
        }
    }
    std::vector<std::pair<PostEvent, std::shared_ptr<BaseXObject>>> changes;
    {
        // Held for the detaching and attaching together, so that two lists are not applied in a
        // mix.
        std::lock_guard<std::mutex> lock(m_syncMutex);
        // Services that left first, so that they make room.
        std::vector<std::shared_ptr<BaseXObject>> left;
        if (complete) {
            for (const auto& child : GetChildren()) {
                const bool stillListed = std::any_of(listed.begin(), listed.end(), [&](const Object* summary) {
                    return detail::StringFieldText(*summary, "uri") == child->GetUri().ToString();
                });
                if (!stillListed && DetachChild(child)) {
                    left.push_back(child);
                }
            }
        }
        for (const auto& service : made) {
            // Checked again against the real size, since a complete list was let through above as
            // if none were held. With a limit of 10, 3 services staying and 9 made, 7 are attached
            // and 2 counted as beyond.
            if (GetSize() >= most) {
                ++beyond;
            } else if (AttachChild(service)) {
                changes.emplace_back(PostEvent::kAdd, service);
            }
        }
        // Additions are told before removals, though the list already shows both by then.
        for (const auto& child : left) {
            changes.emplace_back(PostEvent::kRemove, child);
        }
    }
    if (beyond > 0) {
        if (const auto heldBack = m_beyondCapLines.Admit()) {
            detail::LibraryLogger().LogWarn() << beyond << " services of " << GetUri().ToString()
                                              << " beyond the first " << most << " are not followed"
                                              << ara::log::LogThrottle::HeldBackNote(*heldBack);
        }
    }
    // Outside the lock, because a callback leading back into Synchronise on this thread would
    // block on m_syncMutex.
    for (const auto& [event, object] : changes) {
        RunPostCallbacks(event, object, this);
    }
}

}  // namespace zorn
