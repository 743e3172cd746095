#include "platform/pkcs11/SoftHsmTokenRecord.h"

namespace pnc::platform {
namespace {

// SoftHSM2's own attributes of a token, from its vendor range.
constexpr std::uint64_t kVendorSoftHsm = 0x80000000u + 0x5348u;
constexpr std::uint64_t kLabel = kVendorSoftHsm + 1;
constexpr std::uint64_t kSerial = kVendorSoftHsm + 2;
constexpr std::uint64_t kFlags = kVendorSoftHsm + 3;
constexpr std::uint64_t kSoPin = kVendorSoftHsm + 4;
constexpr std::uint64_t kUserPin = kVendorSoftHsm + 5;
// CKA_TOKEN of an object.
constexpr std::uint64_t kOnToken = 0x1;

constexpr std::size_t kNumberSize = 8;
// A map of attributes is kept as a byte string of its own layout; a set of mechanisms as a count of numbers.
enum Kind : std::uint64_t { kTruthValue = 1, kNumber = 2, kByteString = 3, kAttributeMap = 4, kMechanismSet = 5 };

// Reads the bytes front to back; every read fails once one has run past the end.
class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}

    std::optional<std::uint64_t> Number() {
        if (!Take(kNumberSize)) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t i = m_at - kNumberSize; i < m_at; ++i) {
            value = (value << 8) | static_cast<unsigned char>(m_bytes[i]);
        }
        return value;
    }
    bool Take(std::uint64_t count) {
        if (count > m_bytes.size() - m_at) {
            return false;
        }
        m_at += static_cast<std::size_t>(count);
        return true;
    }
    bool TakeNumbers(std::uint64_t count) {
        return count <= (m_bytes.size() - m_at) / kNumberSize && Take(count * kNumberSize);
    }
    std::size_t At() const { return m_at; }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

// Takes the value of an attribute of the kind; false when it is cut or of another kind.
bool TakeValue(Reader& reader, std::uint64_t kind) {
    switch (kind) {
        case kTruthValue: return reader.Take(1);
        case kNumber: return reader.Take(kNumberSize);
        case kByteString:
        case kAttributeMap: {
            const auto length = reader.Number();
            return length && reader.Take(*length);
        }
        case kMechanismSet: {
            const auto count = reader.Number();
            return count && reader.TakeNumbers(*count);
        }
        default: return false;
    }
}

}  // namespace

SoftHsmTokenRecord::SoftHsmTokenRecord(const std::string& bytes) : m_attributes(Parse(bytes)) {}

std::optional<SoftHsmTokenRecord::Attributes> SoftHsmTokenRecord::Parse(const std::string& bytes) {
    Reader reader(bytes);
    if (!reader.Number()) {
        return std::nullopt;
    }
    Attributes attributes;
    while (!reader.AtEnd()) {
        const auto type = reader.Number();
        const std::size_t start = reader.At();
        const auto kind = reader.Number();
        if (!type || !kind || !TakeValue(reader, *kind)) {
            return std::nullopt;
        }
        attributes[*type] = bytes.substr(start, reader.At() - start);
    }
    return attributes;
}

bool SoftHsmTokenRecord::Holds(std::uint64_t type) const {
    return m_attributes && m_attributes->count(type) > 0;
}

bool SoftHsmTokenRecord::Complete() const {
    return Holds(kLabel) && Holds(kSerial) && Holds(kFlags) && Holds(kSoPin);
}

bool SoftHsmTokenRecord::Complete(const SoftHsmTokenRecord& copy) const {
    if (!Complete() || Holds(kUserPin) || !copy.Complete() || !copy.Holds(kUserPin)) {
        return Complete();
    }
    // A new initialisation has a new SO PIN; the same one without the user PIN is one cut after its SO PIN.
    return copy.m_attributes->at(kSoPin) != m_attributes->at(kSoPin);
}

bool SoftHsmTokenRecord::SameAttributes(const SoftHsmTokenRecord& other) const {
    return m_attributes && other.m_attributes && *m_attributes == *other.m_attributes;
}

bool SoftHsmTokenRecord::HoldsAttributes() const { return m_attributes && !m_attributes->empty(); }

bool SoftHsmTokenRecord::MadeObject() const {
    if (!Holds(kOnToken)) {
        return false;
    }
    // The kind, then the one octet of a truth value.
    const std::string& value = m_attributes->at(kOnToken);
    return value.size() == kNumberSize + 1 && value[kNumberSize - 1] == static_cast<char>(kTruthValue) &&
           value.back() != 0;
}

}  // namespace pnc::platform
