#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/zorn/detail/AnswerStream.h"
#include "platform/zorn/rest/Client.h"

namespace zorn::detail {

// cpp-httplib's client for one request to the endpoint of a REST client,
// with the answer read through an AnswerStream under the caps of the
// client's configuration: an answer is read whole within the answer timeout
// and its body capped; an event stream has its header block within that
// time, and then each line capped instead.
class HttpClient : public httplib::ClientImpl {
public:
    enum class Reading { kAnswer, kEventStream };

    HttpClient(const ara::rest::Client& client, Reading reading);

    // The limit that the last answer passed; nothing when it passed none.
    const std::optional<std::string>& GetBreach() const { return m_breach; }

private:
    bool process_socket(const Socket& socket, std::function<bool(httplib::Stream& strm)> callback) override;

    const AnswerStream::Limits m_limits;
    std::optional<std::string> m_breach;
};

}  // namespace zorn::detail
