#include "crypto/CheckedPublicKeys.h"

#include <algorithm>
#include <utility>

namespace pnc::pnc_common {

bool CheckedPublicKeys::Check(const Botan::Public_Key& key, Botan::RandomNumberGenerator& rng) {
    // The whole encoding, algorithm and parameters included: the same point
    // on another curve is another key.
    std::vector<std::uint8_t> encoded = key.subject_public_key();
    {
        std::lock_guard<std::mutex> lock(m_mutex_keys);
        if (std::find(m_keys.begin(), m_keys.end(), encoded) != m_keys.end()) {
            return true;
        }
    }
    // Checked outside the lock: the check is the slow part, and two threads
    // checking one key at once only do the work twice.
    if (!key.check_key(rng, false)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex_keys);
    if (std::find(m_keys.begin(), m_keys.end(), encoded) == m_keys.end()) {
        if (m_keys.size() == kCapacity) {
            m_keys.pop_front();
        }
        m_keys.push_back(std::move(encoded));
    }
    return true;
}

}  // namespace pnc::pnc_common
