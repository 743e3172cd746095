#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/zorn/common/rest/serialize/Serializer.h"

namespace pnc::pnc_zorn::cdn::custom {

// The serializer of "application/x-pnc", registered in the process-wide
// registry when the store starts: the store's binary objects never pass
// through the object model, so reading gives an empty object and writing
// gives the JSON form.
//
// Because the registry is the process's, a JSON request to any server of the
// process that carries Content-Type "application/x-pnc" reads as an empty
// object; harmless, since such a body says nothing a JSON handler could use.
class CustomSerializer : public ara::rest::serialize::Serializer {
public:
    CustomSerializer();

    // Both ignore their input.
    std::shared_ptr<ara::rest::ogm::Object> Deserialize(const std::string& text) const override;
    std::shared_ptr<ara::rest::ogm::Object> Deserialize(std::istream& in) const override;
    // The registry's "application/json" text.
    std::string Serialize(const ara::rest::ogm::Object* object) const override;
    std::string Serialize(const ara::rest::ogm::Object& object) const override;
    // Writes nothing.
    void Serialize(std::ostream& out, const ara::rest::ogm::Object* object) const override;
};

}  // namespace pnc::pnc_zorn::cdn::custom
