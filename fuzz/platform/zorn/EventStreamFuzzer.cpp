// Feeds the text of a server-sent event stream to the client's parser in
// pieces, as the network hands it over, and reads every event's data with the
// JSON serializer as a subscription does. Byte 0 picks the size of the pieces,
// the rest is the stream. The same text fed whole must give the same events,
// and no event may hold more than the parser's cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/QuietLogs.h"
#include "platform/zorn/client/events/EventStreamParser.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"

namespace {

using zorn::detail::EventStreamParser;

bool Same(const std::vector<EventStreamParser::Event>& left, const std::vector<EventStreamParser::Event>& right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (left[index].type != right[index].type || left[index].data != right[index].data) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pnc::fuzz::QuietLogs("event stream fuzzing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t piece = data[0] % 32 + 1;
    const char* const text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    std::vector<EventStreamParser::Event> pieces;
    std::vector<EventStreamParser::Event> whole;
    try {
        EventStreamParser parser;
        for (std::size_t at = 0; at < length; at += piece) {
            for (auto& event : parser.Feed(text + at, std::min(piece, length - at))) {
                pieces.push_back(std::move(event));
            }
        }
        whole = EventStreamParser().Feed(text, length);
    } catch (const std::length_error&) {
        return 0;  // A stream over the cap ends; what it gave before is not compared.
    }
    if (!Same(pieces, whole)) {
        std::abort();
    }
    for (const auto& event : pieces) {
        if (event.data.size() > EventStreamParser::kMaxPending) {
            std::abort();
        }
        try {
            (void)ara::rest::serialize::JSONSerializer().Deserialize(event.data);
        } catch (const std::invalid_argument&) {
            // Dropped with a warn line, as the stream does.
        }
    }
    return 0;
}
