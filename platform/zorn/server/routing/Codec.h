#pragma once

#include <memory>
#include <stdexcept>

#include "platform/zorn/common/rest/ogm/Object.h"

namespace zorn {
class ServerReply;
class ServerRequest;
}  // namespace zorn

namespace zorn::detail {

// Request bodies into object graphs and object graphs into replies, by the
// serializers of the process.
class Codec {
public:
    // A body of a Content-Type that no serializer of the process reads.
    struct UnsupportedMediaType : std::invalid_argument {
        using std::invalid_argument::invalid_argument;
    };

    // A registered serializer reads the body when the Content-Type is exactly
    // its MIME type. JSON reads it when the Content-Type is missing, or when
    // its media type (letter case and parameters such as a charset aside) is
    // "application/json" or a registered MIME type. An empty body is an empty
    // object. Throws UnsupportedMediaType for any other Content-Type and
    // std::invalid_argument when the body is no object.
    static std::shared_ptr<ara::rest::ogm::Object> ReadObject(const ServerRequest& request);
    // Whether ReadObject reads the body as JSON.
    static bool ReadsJson(const ServerRequest& request);
    // Sends the graph with the status: in the format of the serializer whose
    // MIME type the Accept field names exactly, else as JSON.
    static void SendObject(const ServerRequest& request, ServerReply& reply, const ara::rest::ogm::Object& graph,
                           int status);
};

}  // namespace zorn::detail
