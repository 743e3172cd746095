#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/zorn/common/rest/ogm/Object.h"

namespace ara::rest::serialize {

// Turns object graphs into the text of one MIME type and back. Registered in
// the SerializerRegistry, a serializer is used for request bodies whose
// Content-Type is exactly its MIME type and for replies whose Accept names it.
class Serializer {
public:
    explicit Serializer(std::string mimeType) : m_mimeType(std::move(mimeType)) {}
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    const std::string& GetMimeType() const { return m_mimeType; }

    // Both throw std::invalid_argument when the text is no object of this type.
    virtual std::shared_ptr<ogm::Object> Deserialize(const std::string& text) const = 0;
    virtual std::shared_ptr<ogm::Object> Deserialize(std::istream& in) const = 0;
    // A null object serializes as an empty object.
    virtual std::string Serialize(const ogm::Object* object) const = 0;
    virtual std::string Serialize(const ogm::Object& object) const = 0;
    virtual void Serialize(std::ostream& out, const ogm::Object* object) const = 0;

    virtual ~Serializer() = default;

private:
    std::string m_mimeType;
};

}  // namespace ara::rest::serialize
