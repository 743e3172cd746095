/*
 * Extracts the certificates from a PKCS#7 bundle by walking its ASN.1 structure in order. The
 * input is first rewritten with definite lengths, then nested decoders step through ContentInfo
 * and SignedData. Elements that a certificates-only bundle must not carry raise Decoding_Error on
 * the way.
 */
#include "platform/pkcs11/PKCS7.h"

#include <botan/asn1_obj.h>
#include <botan/ber_dec.h>
#include <botan/der_enc.h>
#include <botan/exceptn.h>

#include "platform/pkcs11/detail/DefiniteLengthEncoding.h"

namespace Botan::PKCS7 {

namespace {

const OID kSignedData("1.2.840.113549.1.7.2");

// The whole encoding (tag, length, value) of an element the decoder split off.
std::vector<uint8_t> Reencode(const BER_Object& element) {
    // get_next_object has already split off the tag and length, so they are written again in front
    // of the unchanged value.
    std::vector<uint8_t> encoded;
    DER_Encoder(encoded).add_object(element.type(), element.get_class(), element.bits(), element.length());
    return encoded;
}

}  // namespace

std::vector<X509_Certificate> X509_decode(DataSource& source) {
    std::vector<uint8_t> ber;
    uint8_t buffer[4096];
    for (std::size_t got = 0; (got = source.read(buffer, sizeof buffer)) > 0;) {
        ber.insert(ber.end(), buffer, buffer + got);
    }
    BER_Decoder input(PKCS11::detail::DefiniteLengthEncoding::Convert(ber));
    BER_Decoder content_info = input.start_cons(SEQUENCE);
    OID content_type;
    content_info.decode(content_type);
    if (content_type != kSignedData) {
        throw Decoding_Error("PKCS#7 content is not SignedData");
    }
    BER_Decoder explicit_content = content_info.start_cons(ASN1_Tag(0), CONTEXT_SPECIFIC);
    BER_Decoder signed_data = explicit_content.start_cons(SEQUENCE);
    size_t version = 0;
    signed_data.decode(version);
    signed_data.start_cons(SET).discard_remaining().end_cons();  // digest algorithms

    BER_Decoder encapsulated = signed_data.start_cons(SEQUENCE);
    OID encapsulated_type;
    encapsulated.decode(encapsulated_type);
    // Only the content type may stand here; a further element would be encapsulated content.
    if (encapsulated.more_items()) {
        throw Decoding_Error("PKCS#7 SignedData carries content besides certificates");
    }
    encapsulated.end_cons();

    std::vector<X509_Certificate> certificates;
    BER_Object next = signed_data.get_next_object();
    // The optional certificate set is tagged [0] in place of SET, so its decoder meets the
    // certificates directly. Without it, `next` is already the element the later checks expect.
    if (next.is_a(0, ASN1_Tag(CONTEXT_SPECIFIC | CONSTRUCTED))) {
        BER_Decoder set(next);
        while (set.more_items()) {
            const BER_Object element = set.get_next_object();
            if (!element.is_a(SEQUENCE, CONSTRUCTED)) {
                throw Decoding_Error("PKCS#7 certificate set holds something else than certificates");
            }
            certificates.emplace_back(Reencode(element));
        }
        next = signed_data.get_next_object();
    }
    if (next.is_a(1, ASN1_Tag(CONTEXT_SPECIFIC | CONSTRUCTED))) {
        throw Decoding_Error("PKCS#7 SignedData carries CRLs");
    }
    // The signer set is mandatory even when empty, as the two bytes 31 00; a missing one fails
    // here too.
    if (!next.is_a(SET, CONSTRUCTED) || next.length() != 0) {
        throw Decoding_Error("PKCS#7 SignedData has signers or no signer set");
    }
    // Closed from the innermost outwards, so leftover data at each of these levels is rejected.
    signed_data.verify_end();
    explicit_content.end_cons();
    content_info.end_cons();
    input.verify_end();
    return certificates;
}

}  // namespace Botan::PKCS7
