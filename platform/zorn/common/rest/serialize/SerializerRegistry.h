#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/zorn/common/rest/serialize/Serializer.h"

namespace ara::rest::serialize {

// The serializers of the process by MIME type; "application/json" is built in.
class SerializerRegistry {
public:
    // One registry per process, made on first use.
    static SerializerRegistry& GetInstance();

    // Adds the serializer under its MIME type, replacing an earlier one of that
    // type. Refuses (false) a null serializer, an empty MIME type and
    // "application/json", which the library itself relies on.
    bool Register(std::shared_ptr<Serializer> serializer);
    // Empty when no serializer has that exact MIME type.
    std::shared_ptr<Serializer> Get(const std::string& mimeType) const;

private:
    SerializerRegistry();

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Serializer>> m_serializers;
};

}  // namespace ara::rest::serialize
