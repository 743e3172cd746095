// Feeds the stored value of an unknown root CA certificate's slot, as a
// corrupt storage file could hold it, to the record's decoder. Every input
// must end in a record or in a refusal, and a record must come back unchanged
// through its stored form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "zorn_manager/PersistencyCertificate.h"

using pnc::pnc_service::ucr::PersistencyCertificate;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PersistencyCertificate record;
    try {
        record = PersistencyCertificate::FromArchive(std::string(data, data + size));
    } catch (const std::exception&) {
        return 0;  // The reporter drops such a record.
    }
    const PersistencyCertificate again = PersistencyCertificate::FromArchive(record.ToArchive());
    if (again.evseId != record.evseId || again.rootCaTypeInformation != record.rootCaTypeInformation ||
        again.timestamp != record.timestamp || again.certificate != record.certificate) {
        std::abort();  // The record does not survive its own stored form.
    }
    return 0;
}
