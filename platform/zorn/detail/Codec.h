#pragma once

#include <memory>

#include "platform/zorn/rest/ogm/Object.h"

namespace zorn {
class ServerReply;
class ServerRequest;
}  // namespace zorn

namespace zorn::detail {

// Request bodies into object graphs and object graphs into replies, by the
// serializers of the process.
class Codec {
public:
    // A registered serializer reads the body when the Content-Type is exactly
    // its MIME type; any other body is read as JSON. An empty body is an empty
    // object. Throws std::invalid_argument when the body is no object.
    static std::shared_ptr<ara::rest::ogm::Object> ReadObject(const ServerRequest& request);
    // Sends the graph with the status: in the format of the serializer whose
    // MIME type the Accept field names exactly, else as JSON.
    static void SendObject(const ServerRequest& request, ServerReply& reply, const ara::rest::ogm::Object& graph,
                           int status);
};

}  // namespace zorn::detail
