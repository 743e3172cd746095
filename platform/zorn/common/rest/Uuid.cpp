/*
 * Makes, reads and prints 16-byte identifiers, stored in the order in which their hex digits are
 * written. MakeV4 fills the bytes at random and MakeV5 derives them from a hash; both then pass
 * through StampVersion, which overwrites six bits. FromString takes the bytes as they are written,
 * whatever version they carry, and ToString reverses it in lower case.
 */
#include "platform/zorn/common/rest/Uuid.h"

#include <botan/hash.h>
#include <botan/system_rng.h>

#include <stdexcept>

namespace ara::rest {
namespace {

// RFC 4122 namespace for URLs; resource paths are hashed in it.
constexpr std::array<std::uint8_t, 16> kUrlNamespace = {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1,
                                                        0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

// The version goes into the high half of byte 6 and the variant bits 10 into the top of byte 8.
// With version 4, 0xAB in byte 6 becomes 0x4B; 0xFF in byte 8 becomes 0xBF. It must run after the
// bytes are filled, or they would overwrite the marks.
void StampVersion(std::array<std::uint8_t, 16>& bytes, std::uint8_t version) {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | (version << 4));
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
}

int UuidHexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsDashPosition(std::size_t pos) { return pos == 8 || pos == 13 || pos == 18 || pos == 23; }

}  // namespace

Uuid Uuid::MakeV4() {
    Uuid uuid;
    Botan::system_rng().randomize(uuid.m_bytes.data(), uuid.m_bytes.size());
    StampVersion(uuid.m_bytes, 4);
    return uuid;
}

// The name is hashed byte for byte after the namespace, so "/a" and "/a/" give different
// identifiers. Changing the hash, the namespace or their order would change the identifier of
// every existing path.
Uuid Uuid::MakeV5(const std::string& name) {
    auto sha1 = Botan::HashFunction::create_or_throw("SHA-1");
    sha1->update(kUrlNamespace.data(), kUrlNamespace.size());
    sha1->update(name);
    const auto digest = sha1->final();
    Uuid uuid;
    // SHA-1 yields 20 bytes; the last four are not used.
    std::copy(digest.begin(), digest.begin() + 16, uuid.m_bytes.begin());
    StampVersion(uuid.m_bytes, 5);
    return uuid;
}

Uuid Uuid::FromString(const std::string& text) {
    if (text.size() != 36) {
        throw std::invalid_argument("Uuid: bad text \"" + text + "\"");
    }
    Uuid uuid;
    std::size_t byte = 0;
    // Takes two digits per round, with the extra ++pos below stepping over the second. The groups
    // have even lengths, so pairs never straddle a dash, and the 32 digits fill exactly 16 bytes.
    // "6b" gives 6 * 16 + 11 = 107.
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (IsDashPosition(pos)) {
            if (text[pos] != '-') {
                throw std::invalid_argument("Uuid: bad text \"" + text + "\"");
            }
            continue;
        }
        const int high = UuidHexDigit(text[pos]);
        const int low = UuidHexDigit(text[pos + 1]);
        if (high < 0 || low < 0 || IsDashPosition(pos + 1)) {
            throw std::invalid_argument("Uuid: bad text \"" + text + "\"");
        }
        uuid.m_bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        ++pos;
    }
    return uuid;
}

std::string Uuid::ToString() const {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        // Dashes precede these bytes, which puts them at text positions 8, 13, 18 and 23, where
        // FromString expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[m_bytes[i] >> 4];
        text += digits[m_bytes[i] & 0x0F];
    }
    return text;
}

bool Uuid::IsNil() const {
    for (const auto byte : m_bytes) {
        if (byte != 0) {
            return false;
        }
    }
    return true;
}

// Gives 0 for the nil identifier and, for one read from text, whatever digit stands there, from 0
// to 15.
int Uuid::GetVersion() const { return m_bytes[6] >> 4; }

}  // namespace ara::rest
