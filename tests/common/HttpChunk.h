#pragma once

#include <cstdio>
#include <string>

namespace pnc::test {

// `text` as one chunk of a chunked HTTP body, its size line carrying
// `extension` (e.g. "name=value") when there is one.
inline std::string HttpChunk(const std::string& text, const std::string& extension = "") {
    char size[32];
    std::snprintf(size, sizeof size, "%zx", text.size());
    return size + (extension.empty() ? "" : ";" + extension) + "\r\n" + text + "\r\n";
}

}  // namespace pnc::test
