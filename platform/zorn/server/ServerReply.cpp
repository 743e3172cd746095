/*
 * Records the one answer to a request in memory, as header, body and the m_sent flag. SendError
 * builds a JSON body and goes through Send, so both end at the same place.
 */
#include "platform/zorn/server/ServerReply.h"

#include <stdexcept>

#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/common/rest/ogm/Object.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"

namespace zorn {

std::future<void> ServerReply::Send(std::string body) {
    return Send(SharedBytes(std::move(body)));
}

std::future<void> ServerReply::Send(SharedBytes body) {
    std::promise<void> sent;
    if (m_sent) {
        detail::LibraryLogger().LogWarn() << "A second answer to one request was dropped";
        // The caller learns of the second answer from the future, not from an exception thrown
        // here; the first answer stays as it is.
        sent.set_exception(std::make_exception_ptr(std::logic_error("reply already sent")));
        return sent.get_future();
    }
    // Status 0 means that the handler set none.
    if (m_header.GetStatus() == 0) {
        m_header.SetStatus(200);
    }
    if (!m_header.HasField("Content-Type")) {
        m_header.SetField("Content-Type", "application/octet-stream");
    }
    m_body = std::move(body);
    m_sent = true;
    sent.set_value();
    return sent.get_future();
}

void ServerReply::SendError(const std::string& text, int status) {
    // Checked here as well as in Send, because the lines below would otherwise overwrite the
    // status and type of the answer already given.
    if (m_sent) {
        detail::LibraryLogger().LogWarn() << "A second answer to one request was dropped: " << status << " " << text;
        return;
    }
    ara::rest::ogm::Object error;
    error.Set("status", ara::rest::ogm::Int(status));
    error.Set("message", ara::rest::ogm::String(text));
    m_header.SetStatus(status);
    m_header.SetField("Content-Type", ara::rest::serialize::JSONSerializer::kMimeType);
    Send(ara::rest::serialize::JSONSerializer().Serialize(error));
}

}  // namespace zorn
