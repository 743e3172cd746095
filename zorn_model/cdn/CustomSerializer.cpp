/*
 * Lets the store's binary type take part in the serializer registry without an object model of its
 * own: reading yields a fresh empty object, and writing to a string is handed to the JSON
 * serializer. It keeps no state between calls.
 */
#include "zorn_model/cdn/CustomSerializer.h"

#include "platform/zorn/common/rest/Allocator.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "platform/zorn/common/rest/serialize/SerializerRegistry.h"
#include "zorn_model/cdn/Certificate.h"

namespace pnc::pnc_zorn::cdn::custom {
namespace {

// Looked up at each call and dereferenced by the callers, so the JSON serializer has to be in the
// registry before anything is written.
std::shared_ptr<ara::rest::serialize::Serializer> Json() {
    return ara::rest::serialize::SerializerRegistry::GetInstance().Get(ara::rest::serialize::JSONSerializer::kMimeType);
}

std::shared_ptr<ara::rest::ogm::Object> EmptyObject() {
    return ara::rest::MakeSharedPointer<ara::rest::ogm::Object>(ara::rest::GetDefaultAllocator());
}

}  // namespace

CustomSerializer::CustomSerializer() : Serializer(Certificate::kMimeType) {}

std::shared_ptr<ara::rest::ogm::Object> CustomSerializer::Deserialize(const std::string& /*text*/) const {
    return EmptyObject();
}

std::shared_ptr<ara::rest::ogm::Object> CustomSerializer::Deserialize(std::istream& /*in*/) const {
    return EmptyObject();
}

std::string CustomSerializer::Serialize(const ara::rest::ogm::Object* object) const {
    return Json()->Serialize(object);
}

std::string CustomSerializer::Serialize(const ara::rest::ogm::Object& object) const {
    return Json()->Serialize(object);
}

void CustomSerializer::Serialize(std::ostream& /*out*/, const ara::rest::ogm::Object* /*object*/) const {}

}  // namespace pnc::pnc_zorn::cdn::custom
