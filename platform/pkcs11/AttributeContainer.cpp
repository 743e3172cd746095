/*
 * Builds the attribute array that PKCS#11 calls take. The typed adders all end in add_binary,
 * which stores the bytes in m_values and appends an entry to m_attributes that points at them, so
 * the two grow in step. The array and its pointers are good only while the container lives.
 */
#include "platform/pkcs11/AttributeContainer.h"

#include <botan/exceptn.h>

#include <algorithm>

#include "platform/pkcs11/Object.h"

namespace Botan::PKCS11 {

AttributeContainer::AttributeContainer(ObjectClass object_class) { add_class(object_class); }

void AttributeContainer::add_class(ObjectClass object_class) {
    add_numeric(CKA_CLASS, static_cast<CK_OBJECT_CLASS>(object_class));
}

void AttributeContainer::add_bool(CK_ATTRIBUTE_TYPE type, bool value) {
    const CK_BBOOL flag = value ? CK_TRUE : CK_FALSE;
    add_binary(type, &flag, sizeof flag);
}

// The value is stored as the bytes of a CK_ULONG in host order and width, the form in which
// PKCS#11 passes numeric attributes.
void AttributeContainer::add_numeric(CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
    add_binary(type, reinterpret_cast<const uint8_t*>(&value), sizeof value);
}

// Adding a type a second time appends another entry and leaves the first in place.
void AttributeContainer::add_binary(CK_ATTRIBUTE_TYPE type, const uint8_t* value, std::size_t size) {
    // The copy has to exist before the attribute, which points at the stored bytes and not at the
    // caller's.
    m_values.emplace_back(value, value + size);
    m_attributes.push_back(CK_ATTRIBUTE{type, m_values.back().data(), static_cast<CK_ULONG>(size)});
}

void AttributeContainer::add_string(CK_ATTRIBUTE_TYPE type, const std::string& value) {
    add_binary(type, reinterpret_cast<const uint8_t*>(value.data()), value.size());
}

void AttributeContainer::add_label(const std::string& label) {
    bool converted = false;
    const auto value = Object::parse_key_id(label, converted);
    if (!converted) {
        throw Botan::Invalid_Argument("label '" + label + "' does not convert");
    }
    add_binary(CKA_LABEL, value);
}

bool AttributeContainer::contains(CK_ATTRIBUTE_TYPE type) const {
    return std::any_of(m_attributes.begin(), m_attributes.end(),
                       [type](const CK_ATTRIBUTE& attribute) { return attribute.type == type; });
}

// The length is compared before the value is read, so an empty value or a CK_ULONG under this type
// counts as false.
bool AttributeContainer::is_true(CK_ATTRIBUTE_TYPE type) const {
    return std::any_of(m_attributes.begin(), m_attributes.end(), [type](const CK_ATTRIBUTE& attribute) {
        return attribute.type == type && attribute.ulValueLen == sizeof(CK_BBOOL) &&
               *static_cast<const CK_BBOOL*>(attribute.pValue) == CK_TRUE;
    });
}

}  // namespace Botan::PKCS11
