#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/per/KvsType.h"

namespace ara::per::detail {

// The text form of a storage file: a JSON object marked as ours, with every
// entry tagged by its type. Text that is not UTF-8 (JSON cannot hold it) is
// kept in Base64.
//   {"format": "pnc-kvs", "version": 1,
//    "entries": {"<key>": {"type": "u16", "value": 7},
//                "<key>": {"type": "text", "value": "..."},
//                "<key>": {"type": "text", "base64": "..."}}}
class StoreCodec {
public:
    // Keys must be valid UTF-8 (checked by the storage before).
    static std::string Encode(const std::map<std::string, KvsType>& entries);

    // Throws ExceptionPhysicalStorageError, naming `origin`, for text that is
    // not such a document: not JSON, another format or version, an entry of
    // unknown type or a value that does not fit its type.
    static std::map<std::string, KvsType> Decode(const std::string& text, const std::string& origin);

    // One entry of that form and back, for documents of others that carry
    // stored values; DecodeValue throws as Decode does.
    static nlohmann::json EncodeValue(const KvsType& value);
    static KvsType DecodeValue(const nlohmann::json& entry, const std::string& origin);
};

}  // namespace ara::per::detail
