#pragma once

#include <botan/pk_keys.h>
#include <botan/rng.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace pnc::pnc_common {

// Public keys that passed Botan's key check, kept by their encoding, so that
// a key is checked when it first comes and not again on every verification
// with it. Thread-safe: verifications run without the wrapper's operation lock.
class CheckedPublicKeys {
public:
    // The key check's verdict; for a key that passed before, true without
    // checking again. A key that fails is checked again next time.
    bool Check(const Botan::Public_Key& key, Botan::RandomNumberGenerator& rng);

private:
    // Far more than the certificates one installation brings; the oldest
    // key goes first.
    static constexpr std::size_t kCapacity = 32;

    std::mutex m_mutex_keys;
    std::deque<std::vector<std::uint8_t>> m_keys;
};

}  // namespace pnc::pnc_common
