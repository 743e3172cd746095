// Feeds a connection's bytes to the server's request reader in pieces, as the
// network hands them over: each request whose head is whole passes the bar
// and has its body read, the bytes after it start the next one, until a
// request is refused or the bytes end. Byte 0 picks the size of the pieces;
// the next sixteen bytes, four for each, pick the caps among all values a
// server configuration accepts (maxHeaderBytes, maxHeaderLines, maxLineBytes,
// maxBodyBytes); the rest is what the client sent. No request that comes
// whole may hold more than the caps allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/InputNumbers.h"
#include "fuzz/QuietLogs.h"
#include "platform/zorn/server/http/ServerConfiguration.h"
#include "platform/zorn/server/requests/RequestReader.h"

namespace {

using zorn::detail::RequestReader;
using zorn::detail::ServerConfiguration;

RequestReader::Caps TakeCaps(pnc::fuzz::InputNumbers& numbers) {
    const auto take = [&](zorn::detail::AcceptedRange accepted) {
        return static_cast<std::size_t>(numbers.Take(accepted.least, accepted.most));
    };
    RequestReader::Caps caps{};
    caps.maxHeaderBytes = take(ServerConfiguration::kHeaderBytesAccepted);
    caps.maxHeaderLines = take(ServerConfiguration::kHeaderLinesAccepted);
    caps.maxLineBytes = take(ServerConfiguration::kLineBytesAccepted);
    caps.maxBodyBytes = take(ServerConfiguration::kBodyBytesAccepted);
    return caps;
}

void Check(const RequestReader::Caps& caps, const zorn::detail::HttpRequest& request) {
    // Trailers come on top of the head's fields, within the same cap.
    if (request.body.size() > caps.maxBodyBytes || request.fields.size() > caps.maxHeaderLines ||
        request.method.size() + request.target.size() > caps.maxLineBytes) {
        std::abort();
    }
    for (const auto& [name, value] : request.fields) {
        if (name.size() + value.size() > caps.maxLineBytes) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pnc::fuzz::QuietLogs("HTTP request fuzzing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t piece = data[0] % 64 + 1;
    pnc::fuzz::InputNumbers numbers(data + 1, size - 1);
    const RequestReader::Caps caps = TakeCaps(numbers);
    const char* const bytes = reinterpret_cast<const char*>(numbers.Rest());
    const std::size_t length = numbers.RestSize();

    std::string rest;
    std::size_t at = 0;
    while (true) {
        RequestReader reader(caps, rest);
        auto progress = reader.Feed(nullptr, 0);
        while (progress != RequestReader::Progress::kComplete && progress != RequestReader::Progress::kRefused) {
            if (progress == RequestReader::Progress::kHead) {
                reader.ReadBody();
                progress = reader.Feed(nullptr, 0);
                continue;
            }
            if (at >= length) {
                return 0;
            }
            const std::size_t count = std::min(piece, length - at);
            progress = reader.Feed(bytes + at, count);
            at += count;
        }
        if (progress == RequestReader::Progress::kRefused) {
            const int status = reader.Refusal();
            if (status != 400 && status != 413 && status != 414 && status != 431 && status != 501) {
                std::abort();
            }
            return 0;
        }
        zorn::detail::HttpRequest request = reader.Head();
        reader.TakeBody(request);
        Check(caps, request);
        rest = reader.TakeRest();
        if (rest.empty() && at >= length) {
            return 0;
        }
    }
}
