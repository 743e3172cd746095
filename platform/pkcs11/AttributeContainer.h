#pragma once

#include <p11-kit/pkcs11.h>

#include <botan/secmem.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/pkcs11/ObjectClass.h"

namespace Botan::PKCS11 {

// A PKCS#11 attribute template that owns the values it points to. Values are
// kept in secure memory, since templates carry PINs' neighbours: key values
// and labels of secrets.
class AttributeContainer {
public:
    AttributeContainer() = default;
    explicit AttributeContainer(ObjectClass object_class);
    // A copy would point into the original's storage.
    AttributeContainer(const AttributeContainer&) = delete;
    AttributeContainer& operator=(const AttributeContainer&) = delete;
    AttributeContainer(AttributeContainer&&) = default;
    AttributeContainer& operator=(AttributeContainer&&) = default;

    void add_class(ObjectClass object_class);
    void add_bool(CK_ATTRIBUTE_TYPE type, bool value);
    void add_numeric(CK_ATTRIBUTE_TYPE type, CK_ULONG value);
    void add_binary(CK_ATTRIBUTE_TYPE type, const uint8_t* value, std::size_t size);
    template <typename Alloc>
    void add_binary(CK_ATTRIBUTE_TYPE type, const std::vector<uint8_t, Alloc>& value) {
        add_binary(type, value.data(), value.size());
    }
    void add_string(CK_ATTRIBUTE_TYPE type, const std::string& value);
    // CKA_LABEL in the stored form of a label text (Object::parse_key_id);
    // throws Botan::Invalid_Argument for a text that does not convert.
    void add_label(const std::string& label);

    bool contains(CK_ATTRIBUTE_TYPE type) const;
    // Whether the template sets the boolean attribute to true.
    bool is_true(CK_ATTRIBUTE_TYPE type) const;
    CK_ATTRIBUTE* data() { return m_attributes.data(); }
    CK_ULONG count() const { return static_cast<CK_ULONG>(m_attributes.size()); }

private:
    std::vector<CK_ATTRIBUTE> m_attributes;
    // A list keeps every value at its address while more are added.
    std::list<secure_vector<uint8_t>> m_values;
};

}  // namespace Botan::PKCS11
