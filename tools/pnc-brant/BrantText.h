#pragma once

#include <botan/pk_keys.h>

#include <string>
#include <vector>

namespace pnc::brant {

// The text form of a Brant container: three parts, each the URL-safe Base64
// ("-" and "_", "=" padding kept) of its octets, joined by "."; the signature
// (ECDSA P-256 with SHA-256, r || s) is made over the first two parts as they
// stand. Octets travel in std::string. Errors are std::runtime_error.

// URL-safe Base64 with padding.
std::string EncodePart(const std::string& octets);
// Refuses "+" and "/" and text that is not Base64; white space is ignored.
std::string DecodePart(const std::string& part);
// Standard Base64 with padding, as certificates inside the header are written.
std::string EncodeCertificate(const std::vector<std::uint8_t>& der);

// Exactly three parts, or an error naming how many there are.
std::vector<std::string> SplitParts(const std::string& container);
// The encoded header, ".", the encoded payload.
std::string SigningInput(const std::string& header, const std::string& payload);
// The signing input, ".", the encoded signature.
std::string Assemble(const std::string& signing_input, const std::string& signature);

// r || s over the signing input's bytes.
std::string Sign(const std::string& signing_input, const Botan::Private_Key& key);
// False also for a key that is not ECDSA.
bool Verifies(const std::string& signing_input, const std::string& signature, const Botan::Public_Key& key);

}  // namespace pnc::brant
