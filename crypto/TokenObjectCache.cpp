/*
 * Keeps signing keys and root certificates in two separate maps by label, so the same label may
 * stand in both. Objects are handed out as shared pointers: one that a caller still holds outlives
 * its removal here.
 */
#include "crypto/TokenObjectCache.h"

#include <utility>

namespace pnc::pnc_common {

TokenObjectCache::SigningKey TokenObjectCache::SigningKeyOf(const std::string& label) const {
    const auto found = m_signing_keys.find(label);
    return found == m_signing_keys.end() ? nullptr : found->second;
}

void TokenObjectCache::KeepSigningKey(const std::string& label, SigningKey key) {
    // Replaces a key kept earlier under the same label.
    m_signing_keys[label] = std::move(key);
}

void TokenObjectCache::ForgetSigningKey(const std::string& label) { m_signing_keys.erase(label); }

TokenObjectCache::Certificate TokenObjectCache::RootCertificateOf(const std::string& label) const {
    const auto found = m_root_certificates.find(label);
    return found == m_root_certificates.end() ? nullptr : found->second;
}

void TokenObjectCache::KeepRootCertificate(const std::string& label, Certificate certificate) {
    m_root_certificates[label] = std::move(certificate);
}

void TokenObjectCache::Clear() {
    m_signing_keys.clear();
    m_root_certificates.clear();
}

}  // namespace pnc::pnc_common
