#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pnc::provisioning {

// Reads a file of SoftHSM2's token folders as SoftHSM2 reads it: under a
// shared lock on the whole file (an fcntl record lock; the one taken here
// belongs to the open file, so that no other use of the file in this process
// ends it). SoftHSM2's writers lock the file exclusively while they read it
// and empty it, and let go before they write the new bytes: a file read here
// may still be empty or cut, but never emptied while it is read.
class TokenFileReader {
public:
    // The file's bytes; nothing once it is gone. Throws std::runtime_error
    // naming the file when it is no regular file, larger than `most_bytes`,
    // or cannot be read.
    static std::optional<std::string> Read(const std::string& path, std::size_t most_bytes);
};

}  // namespace pnc::provisioning
