#pragma once

#include <botan/data_src.h>
#include <botan/x509cert.h>

#include <vector>

namespace Botan::PKCS7 {

// The certificates of a certificates-only PKCS#7 SignedData (as
// "openssl crl2pkcs7 -nocrl" writes it), in the order in which they stand in
// it. BER with indefinite lengths is accepted. Throws Decoding_Error for
// anything else: another content type, encapsulated content, CRLs, signers,
// trailing data, or a certificate that does not decode.
std::vector<X509_Certificate> X509_decode(DataSource& source);

}  // namespace Botan::PKCS7
