#pragma once

#include <cstdint>
#include <string>

namespace pnc::pnc_service::ucr {

// The stored record of one slot.
struct PersistencyCertificate {
    std::string evseId;
    std::string rootCaTypeInformation;
    std::int64_t timestamp = 0;
    std::string certificate;

    // The stored form: Boost's binary archive of the members in the order
    // above, which must not change, or records written earlier would no
    // longer read.
    std::string ToArchive() const;
    // The record of a stored form; throws std::exception for bytes that are
    // none, among them a text longer than a stored value can be.
    static PersistencyCertificate FromArchive(const std::string& bytes);
};

}  // namespace pnc::pnc_service::ucr
