/*
 * Decides whether a request's Authorization value presents the server's secret. Load reads the
 * secret from the settings and keeps only its digest; Admits checks the scheme, digests the
 * presented token and compares the two digests.
 */
#include "platform/zorn/server/http/ClientSecret.h"

#include <botan/hash.h>
#include <botan/mem_ops.h>

#include <cctype>
#include <cstdint>

#include "platform/settings/Settings.h"
#include "platform/zorn/common/detail/LibraryLogger.h"

namespace zorn::detail {
namespace {

constexpr char kScheme[] = "bearer";

// Digests of equal length, so that neither the comparison nor its time
// depends on the presented value's length or on where it first differs.
Botan::secure_vector<std::uint8_t> Digest(const std::string& text) {
    const auto sha256 = Botan::HashFunction::create_or_throw("SHA-256");
    return sha256->process(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

ClientSecret::ClientSecret(const std::optional<std::string>& secret) {
    if (secret) {
        // Without a secret m_digest stays unset, and Admits refuses every value.
        m_digest = Digest(*secret);
    }
}

ClientSecret ClientSecret::Load(const std::string& serverName) {
    std::string error;
    const auto secret = pnc::platform::Settings::RestSecret(error);
    if (!secret) {
        LibraryLogger().LogError() << "Zorn server " << serverName << " answers every request 401: " << error;
    }
    return ClientSecret(secret);
}

bool ClientSecret::Admits(const std::string& authorization) const {
    const std::size_t schemeLength = sizeof kScheme - 1;
    // The size check comes first so that index 6, just after "bearer", exists. "Bearer" alone and
    // "BearerX" are both refused.
    if (!m_digest || authorization.size() <= schemeLength || authorization[schemeLength] != ' ') {
        return false;
    }
    for (std::size_t i = 0; i < schemeLength; ++i) {
        // The cast matters because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i]) {
            return false;
        }
    }
    // Any number of spaces may precede the token, but trailing ones count as part of it. With
    // spaces only, substr would throw on npos, hence the empty string.
    const std::size_t token = authorization.find_first_not_of(' ', schemeLength);
    const auto presented = Digest(token == std::string::npos ? std::string() : authorization.substr(token));
    return Botan::constant_time_compare(presented.data(), m_digest->data(), m_digest->size());
}

}  // namespace zorn::detail
