/*
 * Picks the serializer for a request body by Content-Type and for a reply by Accept, with JSON as
 * the fallback in both directions. The whole field text is looked up, so one with parameters, such
 * as "application/json; charset=utf-8", does not match the built-in entry and reaches JSON through
 * the fallback.
 */
#include "platform/zorn/detail/Codec.h"

#include "platform/zorn/ServerReply.h"
#include "platform/zorn/ServerRequest.h"
#include "platform/zorn/rest/serialize/JSONSerializer.h"
#include "platform/zorn/rest/serialize/SerializerRegistry.h"

namespace zorn::detail {

using ara::rest::serialize::JSONSerializer;
using ara::rest::serialize::SerializerRegistry;

std::shared_ptr<ara::rest::ogm::Object> Codec::ReadObject(const ServerRequest& request) {
    const std::string contentType = request.GetHeader().GetField("Content-Type");
    auto serializer = SerializerRegistry::GetInstance().Get(contentType);
    if (!serializer) {
        serializer = SerializerRegistry::GetInstance().Get(JSONSerializer::kMimeType);
    }
    // The JSON parser refuses empty text, so an empty body is handled here. Other serializers are
    // given it and decide for themselves.
    if (request.GetBody().empty() && serializer->GetMimeType() == JSONSerializer::kMimeType) {
        return std::make_shared<ara::rest::ogm::Object>();
    }
    auto object = serializer->Deserialize(request.GetBody());
    // Should a serializer return null, callers still get an object.
    return object ? object : std::make_shared<ara::rest::ogm::Object>();
}

void Codec::SendObject(const ServerRequest& request, ServerReply& reply, const ara::rest::ogm::Object& graph,
                       int status) {
    auto serializer = SerializerRegistry::GetInstance().Get(request.GetHeader().GetField("Accept"));
    if (!serializer) {
        serializer = SerializerRegistry::GetInstance().Get(JSONSerializer::kMimeType);
    }
    reply.GetHeader().SetStatus(status);
    // Names the format really used, which may differ from what Accept asked for.
    reply.GetHeader().SetField("Content-Type", serializer->GetMimeType());
    reply.Send(serializer->Serialize(graph));
}

}  // namespace zorn::detail
