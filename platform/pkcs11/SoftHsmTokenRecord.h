#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace pnc::platform {

// The token's own record as SoftHSM2 keeps it in a file (token.object): a
// generation number, then each attribute as its type, its kind and its value,
// every number eight bytes with the most significant first; a value is a
// truth value (one byte), a number, a byte string or a map of attributes (its
// length, then its bytes), or a set of mechanisms (a count, then as many
// numbers). SoftHSM2 writes the attributes in the order of their types: the
// token's label, serial number, flags, SO PIN and user PIN. It rewrites the
// file in place, so a power loss can leave it empty or cut anywhere. Each
// object file of the token (<uuid>.object) has the same layout; SoftHSM2
// makes one with the generation number alone and writes the object's
// attributes into it afterwards (MadeObject).
class SoftHsmTokenRecord {
public:
    // A record is a few hundred bytes; a file this large holds none.
    static constexpr std::size_t kMostBytes = 64 * 1024;

    explicit SoftHsmTokenRecord(const std::string& bytes);

    // Reads to its end and holds label, serial number, flags and SO PIN; the
    // user PIN comes later, once the SO has set it.
    bool Complete() const;
    // Complete, and not cut short of a user PIN that `copy`, a record of the
    // same initialisation (the same SO PIN), holds.
    bool Complete(const SoftHsmTokenRecord& copy) const;
    // The same attributes, whatever the generation number.
    bool SameAttributes(const SoftHsmTokenRecord& other) const;
    // Reads to its end and holds an attribute: an object file that SoftHSM2
    // has written an object into, and is not rewriting at this moment.
    bool HoldsAttributes() const;
    // An object file whose object SoftHSM2 has finished making. It writes a
    // new object's default attributes one by one, the object not yet on the
    // token (CKA_TOKEN false), and puts it on the token with the attributes
    // asked for in the last write of its creation.
    bool MadeObject() const;

private:
    using Attributes = std::map<std::uint64_t, std::string>;
    // Each attribute's kind and value as bytes, by its type; nothing when the
    // bytes are no whole record.
    static std::optional<Attributes> Parse(const std::string& bytes);
    bool Holds(std::uint64_t type) const;

    std::optional<Attributes> m_attributes;
};

}  // namespace pnc::platform
