#pragma once

#include <optional>
#include <string>

namespace pnc::test {

// A value that carries its own check: "<n>:" and a run of one letter whose
// length and letter follow from n, so a torn or mixed write cannot pass.
inline std::string StoreRecord(unsigned long n) {
    return std::to_string(n) + ":" + std::string(1000 + (n * 7919) % 60000, static_cast<char>('a' + n % 26));
}

// The n of an intact record, nothing for anything else.
inline std::optional<unsigned long> StoreRecordNumber(const std::string& record) {
    const auto colon = record.find(':');
    if (colon == std::string::npos || colon == 0) {
        return std::nullopt;
    }
    try {
        const unsigned long n = std::stoul(record.substr(0, colon));
        if (record == StoreRecord(n)) {
            return n;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace pnc::test
