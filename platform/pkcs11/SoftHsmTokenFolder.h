#pragma once

#include <string>

#include "platform/log/Logger.h"

namespace pnc::platform {

// One token folder of SoftHSM2 (<tokendir>/<uuid>), mended while no one has
// the token open. SoftHSM2 rewrites the token's record (token.object) in place
// at every login, and writes each object file the same way: a power loss
// between the emptying and the writing leaves the record empty or cut, and
// the whole token reads as not initialised, or leaves an empty object file
// that no one can see through PKCS#11. A verified copy of the record lies
// beside it (token.object.copy, replaced atomically).
class SoftHsmTokenFolder {
public:
    static constexpr const char* kRecord = "token.object";
    static constexpr const char* kCopy = "token.object.copy";

    explicit SoftHsmTokenFolder(std::string path);

    // A record that is not complete is restored from a complete copy (one
    // warn line naming the folder); a complete record whose attributes differ
    // from the copy's becomes the copy. Empty object files are removed with
    // their lock files. A folder without a record is no token: left alone.
    // What cannot be done is a warn line, never an exception.
    void Mend(ara::log::Logger& logger) const;

private:
    void MendRecord(ara::log::Logger& logger) const;
    void RemoveEmptyObjects(ara::log::Logger& logger) const;

    std::string m_path;
};

}  // namespace pnc::platform
