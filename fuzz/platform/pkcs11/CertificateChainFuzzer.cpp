// Feeds the bytes the backend uploads as the vehicle certificate chain to
// the decoder the vehicle certificate road takes them with: a certificates-
// only PKCS#7 SignedData (BER brought into definite lengths first), whose
// certificates are then read as the road reads them (the subject's common
// name, the validity). The same bytes also go in as one DER certificate.
// Every input must end in certificates or in Botan's refusal.
#include <botan/data_src.h>
#include <botan/x509cert.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/pkcs11/PKCS7.h"

namespace {

void Read(const Botan::X509_Certificate& certificate) {
    static_cast<void>(certificate.subject_info("X520.CommonName"));
    static_cast<void>(certificate.not_before().readable_string());
    static_cast<void>(certificate.not_after().readable_string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Botan::DataSource_Memory source(data, size);
        for (const auto& certificate : Botan::PKCS7::X509_decode(source)) {
            Read(certificate);
        }
    } catch (const std::exception&) {
        // A refusal is a fine outcome.
    }
    try {
        Read(Botan::X509_Certificate(std::vector<std::uint8_t>(data, data + size)));
    } catch (const std::exception&) {
    }
    return 0;
}
