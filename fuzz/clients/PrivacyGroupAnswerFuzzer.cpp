// Feeds what a privacy-setup peer answers to the client's copy of its privacy
// groups as the client takes it: the text is read by the JSON serializer, then
// as a list of groups (the answer of the group list, or its stream's
// snapshot) or as one group's event, and the flag that decides the privacy
// mode is read from every group. Byte 0 picks the kind, the rest is the text.
// Nothing may throw past the client (it would end the stream's thread), and a
// list leaves no more groups than it lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "clients/PrivacyGroups.h"
#include "fuzz/QuietLogs.h"
#include "platform/zorn/client/rest/Client.h"
#include "platform/zorn/common/rest/ogm/Array.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"

namespace {

using zorn::client::privacysetup::PrivacyGroupObject;
using zorn::client::privacysetup::PrivacyGroups;

// The resource and its elements as their stream hands them events.
struct Groups : PrivacyGroups {
    using PrivacyGroups::OnStreamEvent;
    using PrivacyGroups::PrivacyGroups;
};
struct Stream : zorn::XObject {
    using zorn::XObject::OnStreamEvent;
};

const char* const kEvents[] = {"snapshot", "add", "update", "delete"};

std::size_t Listed(const ara::rest::ogm::Object& list) {
    const auto* field = list.GetField("elements");
    const auto* elements = field != nullptr ? ara::rest::ogm::Cast<ara::rest::ogm::Array>(&field->GetValue()) : nullptr;
    return elements != nullptr ? elements->Size() : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pnc::fuzz::QuietLogs("privacy group answer fuzzing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Never reached: the events come from the input.
    static const auto client = std::make_shared<ara::rest::Client>(
        ara::rest::Uri::Builder("http://127.0.0.1:1").ToUri(), ara::rest::ClientConfiguration());
    if (size < 1) {
        return 0;
    }
    std::shared_ptr<ara::rest::ogm::Object> answer;
    try {
        answer = ara::rest::serialize::JSONSerializer().Deserialize(std::string(data + 1, data + size));
    } catch (const std::invalid_argument&) {
        return 0;  // Dropped with a warn line, as the client does.
    }
    const auto groups = std::make_shared<Groups>(client);
    // A list first, so that a group's own event finds groups to change.
    groups->OnStreamEvent("snapshot", *answer);
    if (groups->GetElements().size() > Listed(*answer)) {
        std::abort();
    }
    const char* const event = kEvents[data[0] % 4];
    if ((data[0] & 4) != 0) {
        groups->OnStreamEvent(event, *answer);
    } else if (const auto first = groups->GetElements(); !first.empty()) {
        (first.front().get()->*(&Stream::OnStreamEvent))(event, *answer);
    }
    for (const auto& group : groups->GetElements()) {
        (void)std::static_pointer_cast<PrivacyGroupObject>(group)->GetLocationData();
    }
    return 0;
}
