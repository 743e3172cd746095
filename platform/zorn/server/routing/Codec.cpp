/*
 * Picks a serializer by a request's Content-Type or Accept field and uses it to turn a body into
 * an object graph, or a graph into a reply. BodySerializer alone decides how a body is read, so
 * ReadObject and ReadsJson cannot disagree about the same request. Both directions fall back on
 * JSON, so the JSON serializer has to be registered before a request is read or answered here.
 */
#include "platform/zorn/server/routing/Codec.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "platform/zorn/common/rest/serialize/SerializerRegistry.h"
#include "platform/zorn/server/ServerReply.h"
#include "platform/zorn/server/ServerRequest.h"

namespace zorn::detail {

using ara::rest::serialize::JSONSerializer;
using ara::rest::serialize::SerializerRegistry;

namespace {

// The media type without parameters, in lower case.
std::string MediaType(const std::string& contentType) {
    // Without a ";" the find gives npos and the whole text is kept. " Application/JSON ;
    // charset=utf-8" is cut to " Application/JSON ", then trimmed and lowered to
    // "application/json".
    std::string type = contentType.substr(0, contentType.find(';'));
    const auto first = type.find_first_not_of(" \t");
    const auto last = type.find_last_not_of(" \t");
    // Text of blanks alone has no first character to keep and becomes empty, which BodySerializer
    // treats like a missing type.
    type = first == std::string::npos ? std::string() : type.substr(first, last - first + 1);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

// The serializer that reads the body, by the rule of ReadObject.
std::shared_ptr<ara::rest::serialize::Serializer> BodySerializer(const ServerRequest& request) {
    const std::string contentType = request.GetHeader().GetField("Content-Type");
    auto serializer = SerializerRegistry::GetInstance().Get(contentType);
    if (!serializer) {
        // A registered type in other letters or with parameters is read as
        // JSON, as it always was; a type nothing here reads is refused.
        const std::string mediaType = MediaType(contentType);
        // An empty media type passes, so a request without Content-Type is read as JSON instead of
        // being refused.
        if (!mediaType.empty() && mediaType != JSONSerializer::kMimeType &&
            !SerializerRegistry::GetInstance().Get(mediaType)) {
            throw Codec::UnsupportedMediaType("no serializer reads \"" + contentType + "\"");
        }
        serializer = SerializerRegistry::GetInstance().Get(JSONSerializer::kMimeType);
    }
    return serializer;
}

}  // namespace

std::shared_ptr<ara::rest::ogm::Object> Codec::ReadObject(const ServerRequest& request) {
    const auto serializer = BodySerializer(request);
    // Only JSON gets this shortcut; a serializer of another format is handed the empty text and
    // decides for itself.
    if (request.GetBody().empty() && serializer->GetMimeType() == JSONSerializer::kMimeType) {
        return std::make_shared<ara::rest::ogm::Object>();
    }
    // Serializers read text of their own.
    auto object = serializer->Deserialize(std::string(request.GetBody()));
    // Callers may dereference the result without a check: a null graph becomes an empty object.
    return object ? object : std::make_shared<ara::rest::ogm::Object>();
}

// A type that nothing reads counts as not JSON here; the exception comes up again if a handler
// calls ReadObject.
bool Codec::ReadsJson(const ServerRequest& request) {
    try {
        return BodySerializer(request)->GetMimeType() == JSONSerializer::kMimeType;
    } catch (const UnsupportedMediaType&) {
        return false;
    }
}

void Codec::SendObject(const ServerRequest& request, ServerReply& reply, const ara::rest::ogm::Object& graph,
                       int status) {
    // The whole field is looked up as one name, so a list such as "text/html, application/json"
    // matches no single MIME type and is answered by the JSON fallback.
    auto serializer = SerializerRegistry::GetInstance().Get(request.GetHeader().GetField("Accept"));
    if (!serializer) {
        serializer = SerializerRegistry::GetInstance().Get(JSONSerializer::kMimeType);
    }
    reply.GetHeader().SetStatus(status);
    reply.GetHeader().SetField("Content-Type", serializer->GetMimeType());
    reply.Send(serializer->Serialize(graph));
}

}  // namespace zorn::detail
