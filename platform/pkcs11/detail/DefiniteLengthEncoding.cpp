/*
 * Copies BER element by element into a new buffer, writing a definite length for each. Convert
 * starts at depth 0; Elements walks a run of siblings and Element handles one, calling Elements
 * again for constructed content, so the two recurse together. An element's content is converted in
 * full before its length is written, because that length depends on the result. For example 30 80
 * 02 01 05 00 00 becomes 30 03 02 01 05.
 */
#include "platform/pkcs11/detail/DefiniteLengthEncoding.h"

#include <botan/exceptn.h>

namespace Botan::PKCS11::detail {

namespace {

constexpr std::size_t kMaxDepth = 32;
constexpr uint8_t kConstructed = 0x20;

class Converter {
public:
    explicit Converter(const std::vector<uint8_t>& ber) : m_ber(ber) {}

    // Converts the elements from `at` up to `end` (or, when `until_eoc`, up to
    // and past the end-of-contents marker) and appends them to `out`.
    std::size_t Elements(std::size_t at, std::size_t end, bool until_eoc, std::size_t depth,
                         std::vector<uint8_t>& out) const {
        // Bounds the recursion, and with it the stack, however deeply the input nests.
        if (depth > kMaxDepth) {
            throw Decoding_Error("BER nested too deeply");
        }
        while (at < end) {
            // Only inside an indefinite length does 00 end the run; elsewhere it is read as an
            // ordinary tag.
            if (until_eoc && m_ber[at] == 0x00) {
                Need(at, 2, end);
                if (m_ber[at + 1] != 0x00) {
                    throw Decoding_Error("BER end-of-contents with a length");
                }
                return at + 2;
            }
            at = Element(at, end, depth, out);
        }
        if (until_eoc) {
            throw Decoding_Error("BER indefinite length without end-of-contents");
        }
        return at;
    }

private:
    std::size_t Element(std::size_t at, std::size_t end, std::size_t depth, std::vector<uint8_t>& out) const {
        const std::size_t tag_start = at;
        const bool constructed = (m_ber[at] & kConstructed) != 0;
        if ((m_ber[at++] & 0x1F) == 0x1F) {  // high tag number: continuation octets
            do {
                Need(at, 1, end);
            } while ((m_ber[at++] & 0x80) != 0);
        }
        Need(at, 1, end);
        const std::vector<uint8_t> tag(m_ber.begin() + tag_start, m_ber.begin() + at);
        const uint8_t first = m_ber[at++];
        std::vector<uint8_t> content;
        if (first == 0x80) {
            if (!constructed) {
                throw Decoding_Error("BER indefinite length of a primitive element");
            }
            // The end-of-contents marker is consumed here but not copied into content.
            at = Elements(at, end, true, depth + 1, content);
        } else {
            std::size_t length = first;
            if ((first & 0x80) != 0) {
                // 0x80 was handled above, so at least one octet follows: 82 01 2C gives 0x012C,
                // which is 300.
                const std::size_t octets = first & 0x7F;
                if (octets > 4) {
                    throw Decoding_Error("BER length field too large");
                }
                Need(at, octets, end);
                length = 0;
                for (std::size_t i = 0; i < octets; ++i) {
                    length = (length << 8) | m_ber[at++];
                }
            }
            Need(at, length, end);
            if (constructed) {
                // The declared length becomes the children's end, so none of them can read past
                // their parent.
                Elements(at, at + length, false, depth + 1, content);
            } else {
                content.assign(m_ber.begin() + at, m_ber.begin() + at + length);
            }
            at += length;
        }
        out.insert(out.end(), tag.begin(), tag.end());
        AppendLength(content.size(), out);
        out.insert(out.end(), content.begin(), content.end());
        return at;
    }

    static void AppendLength(std::size_t length, std::vector<uint8_t>& out) {
        if (length < 0x80) {
            out.push_back(static_cast<uint8_t>(length));
            return;
        }
        // Lengths from 128 up take the fewest octets, high byte first: 300 becomes 82 01 2C.
        std::vector<uint8_t> octets;
        for (; length > 0; length >>= 8) {
            octets.insert(octets.begin(), static_cast<uint8_t>(length & 0xFF));
        }
        out.push_back(static_cast<uint8_t>(0x80 | octets.size()));
        out.insert(out.end(), octets.begin(), octets.end());
    }

    static void Need(std::size_t at, std::size_t count, std::size_t end) {
        // Comparing with end - at, not adding at + count, keeps a huge count from wrapping round.
        if (at > end || count > end - at) {
            throw Decoding_Error("BER value truncated");
        }
    }

    // A reference, so the input must outlive the converter.
    const std::vector<uint8_t>& m_ber;
};

}  // namespace

std::vector<uint8_t> DefiniteLengthEncoding::Convert(const std::vector<uint8_t>& ber) {
    std::vector<uint8_t> der;
    Converter(ber).Elements(0, ber.size(), false, 0, der);
    return der;
}

}  // namespace Botan::PKCS11::detail
