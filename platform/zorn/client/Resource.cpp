/*
 * Brings the local elements in line with what the server says, either from a plain read (Refresh)
 * or from the resource's stream (OnStreamEvent). Both end in Synchronise, which makes unknown
 * elements through MakeElement, applies the listed states, drops what a complete list no longer
 * names and then runs the callbacks. A plain read carries the mark taken before it began, so that
 * its older answer does not override a state the stream told meanwhile.
 */
#include "platform/zorn/client/Resource.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/common/detail/Values.h"
#include "platform/zorn/common/rest/ogm/Array.h"

namespace zorn {

using ara::rest::ogm::Array;
using ara::rest::ogm::Cast;
using ara::rest::ogm::Object;

namespace {

// One usable entry of a server's element list. The state points into the array the entry was read
// from, so it must not outlive that array.
struct Listed {
    ara::rest::Uuid uuid;
    ara::rest::Uri uri;
    std::string name;
    const Object* state;
};

// Keeps the server's order and skips bad entries one by one: of three entries whose second is a
// number, the first and third are returned.
std::vector<Listed> ListedElements(const Array& elements, const std::string& resource) {
    std::vector<Listed> listed;
    for (std::size_t i = 0; i < elements.Size(); ++i) {
        const auto* element = Cast<Object>(&elements.At(i));
        try {
            if (element == nullptr) {
                // Thrown so that a non-object ends in the same log line as a bad id or URI.
                throw std::invalid_argument("no object");
            }
            listed.push_back({ara::rest::Uuid::FromString(detail::StringFieldText(*element, "id")),
                              ara::rest::Uri::Builder(detail::StringFieldText(*element, "uri")).ToUri(), detail::StringFieldText(*element, "name"),
                              element});
        } catch (const std::invalid_argument& error) {
            detail::LibraryLogger().LogWarn() << "An element of " << resource << " was ignored: " << error.what();
        }
    }
    return listed;
}

}  // namespace

Resource::Resource(std::shared_ptr<ara::rest::Client> client, ara::rest::Uuid uuid, ara::rest::Uri uri,
                   std::string name)
    : XObject(std::move(client), uuid, std::move(uri), std::move(name)) {}

std::shared_ptr<Element> Resource::MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                               std::string name) {
    return std::make_shared<Element>(nullptr, uuid, uri, std::move(name));
}

bool Resource::Refresh() {
    const auto client = GetClient();
    if (!client) {
        detail::LibraryLogger().LogWarn() << "Refresh of " << GetUri().ToString() << ": no REST client";
        return false;
    }
    // Must come before the fetch: a mark taken afterwards would make states streamed during the
    // read look older than its answer.
    const auto readBegun = ReadBegins();
    const auto resource = FetchObject(*client, GetUri().GetPath(), "Refresh");
    if (!resource) {
        return false;
    }
    const auto* field = resource->GetField("elements");
    const auto* elements = field != nullptr ? Cast<Array>(&field->GetValue()) : nullptr;
    if (elements == nullptr) {
        detail::LibraryLogger().LogWarn() << "Refresh of " << GetUri().ToString() << ": no element list";
        return false;
    }
    Synchronise(*elements, true, readBegun);
    return true;
}

std::vector<std::shared_ptr<Element>> Resource::GetElements(bool refresh) {
    if (refresh) {
        // A failed Refresh is not reported here; the elements known so far are returned.
        Refresh();
    }
    return GetChildrenOf<Element>();
}

void Resource::OnStreamEvent(const std::string& type, const Object& data) {
    if (type == "snapshot") {
        const auto* field = data.GetField("elements");
        if (const auto* elements = field != nullptr ? Cast<Array>(&field->GetValue()) : nullptr) {
            Synchronise(*elements, true, std::nullopt);
        }
    } else if (type == "add" || type == "update") {
        // Wrapped as a list of one that is not complete, so the other elements stay.
        Array one;
        one.Append(data);
        Synchronise(one, false, std::nullopt);
    } else if (type == "delete") {
        try {
            ForgetChild(ara::rest::Uuid::FromString(detail::StringFieldText(data, "id")));
        } catch (const std::invalid_argument&) {
            detail::LibraryLogger().LogWarn() << "A removal in " << GetUri().ToString() << " names no element";
        }
    }
}

void Resource::Synchronise(const Array& elements, bool complete, std::optional<std::uint64_t> readBegun) {
    const auto listed = ListedElements(elements, GetUri().ToString());
    // The program's factory runs without any lock held.
    std::vector<std::shared_ptr<Element>> made(listed.size());
    // An element may come or go between this look and the locked part below, which therefore looks
    // again. One made in vain is dropped there, and one that vanished meanwhile is left out.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (!FindByUuidRecursive(listed[i].uuid)) {
            made[i] = MakeElement(listed[i].uuid, listed[i].uri, listed[i].name);
        }
    }

    const auto apply = [&](XObject& element, const Object& state) {
        // Tests whether there is a mark, not its value, so a mark of 0 still counts as a plain
        // read.
        return readBegun ? element.ApplyReadState(state, *readBegun) : element.ApplyStreamState(state);
    };
    std::vector<std::pair<PostEvent, std::shared_ptr<BaseXObject>>> changes;
    {
        // Keeps a Refresh and a stream event from mixing their changes to the list.
        std::lock_guard<std::mutex> lock(m_syncMutex);
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (const auto existing = std::dynamic_pointer_cast<XObject>(FindByUuidRecursive(listed[i].uuid))) {
                // The state is applied first in the condition because || would skip it for stream
                // events if the operands were swapped. An id listed twice gets here the second
                // time, as an update of the element just attached.
                if (apply(*existing, *listed[i].state) || !readBegun) {
                    changes.emplace_back(PostEvent::kUpdate, existing);
                }
            } else if (made[i]) {
                // Filled in before it is attached, so that whoever finds the element in the list
                // sees its state.
                apply(*made[i], *listed[i].state);
                if (AttachChild(made[i])) {
                    changes.emplace_back(PostEvent::kAdd, made[i]);
                }
            }
        }
        // An empty complete list removes every element. Entries that ListedElements skipped count
        // as not listed.
        if (complete) {
            for (const auto& child : GetChildren()) {
                const bool stillListed = std::any_of(
                    listed.begin(), listed.end(), [&](const Listed& entry) { return entry.uuid == child->GetUuid(); });
                if (!stillListed && DetachChild(child)) {
                    changes.emplace_back(PostEvent::kRemove, child);
                }
            }
        }
    }
    // Runs after m_syncMutex is released: it is not recursive, so a callback that calls Refresh
    // would otherwise block for good.
    for (const auto& [event, object] : changes) {
        RunPostCallbacks(event, object, this);
    }
}

}  // namespace zorn
