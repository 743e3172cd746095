#pragma once

#include <cstdint>
#include <forward_list>
#include <iterator>
#include <string>
#include <vector>

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

using ByteString = std::vector<std::uint8_t>;
using ByteStringList = std::forward_list<ByteString>;

// The octets of a text taken one to one (callers hand binary data in texts).
inline ByteString BytesOf(const std::string& text) { return ByteString(text.begin(), text.end()); }

inline std::size_t ElementCount(const ByteStringList& list) {
    return static_cast<std::size_t>(std::distance(list.begin(), list.end()));
}

// Puts one element per text, in their order, ahead of the elements `list`
// already holds.
inline void PrependByteStrings(ByteStringList& list, const std::vector<std::string>& texts) {
    ByteStringList added;
    auto last = added.before_begin();
    for (const auto& text : texts) {
        last = added.emplace_after(last, text.begin(), text.end());
    }
    added.splice_after(last, list);
    list.swap(added);
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
