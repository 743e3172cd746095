/*
 * Keeps the shared table from MIME type to serializer. The mutex covers the map only: Get returns
 * a shared_ptr copy, so a serializer in use stays alive after Register replaces it, and it runs
 * without the lock.
 */
#include "platform/zorn/common/rest/serialize/SerializerRegistry.h"

#include "platform/zorn/common/rest/serialize/JSONSerializer.h"

namespace ara::rest::serialize {

SerializerRegistry& SerializerRegistry::GetInstance() {
    static SerializerRegistry registry;
    return registry;
}

SerializerRegistry::SerializerRegistry() {
    // Set directly, since Register refuses this MIME type.
    m_serializers[JSONSerializer::kMimeType] = std::make_shared<JSONSerializer>();
}

bool SerializerRegistry::Register(std::shared_ptr<Serializer> serializer) {
    if (!serializer || serializer->GetMimeType().empty() || serializer->GetMimeType() == JSONSerializer::kMimeType) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // std::move only casts here, so the key is read before the pointer is emptied.
    m_serializers[serializer->GetMimeType()] = std::move(serializer);
    return true;
}

std::shared_ptr<Serializer> SerializerRegistry::Get(const std::string& mimeType) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_serializers.find(mimeType);
    return found == m_serializers.end() ? nullptr : found->second;
}

}  // namespace ara::rest::serialize
