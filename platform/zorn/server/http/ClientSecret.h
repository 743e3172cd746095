#pragma once

#include <botan/secmem.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zorn::detail {

// The bar of a server that requires client authentication: a request passes
// with "Authorization: Bearer <secret>", the secret being the contents of the
// file that PNC_REST_SECRET_FILE names, read when the server starts. Without
// a readable secret no request passes.
class ClientSecret {
public:
    // Reads the secret; without one, logs one error line that names the
    // server and the setting to fix (never the secret).
    static ClientSecret Load(const std::string& serverName);

    // Whether the value of an Authorization field, as it was sent, presents
    // the secret (the scheme in any letter case). The time taken tells nothing of how much of
    // the secret a wrong value got right.
    bool Admits(const std::string& authorization) const;

private:
    explicit ClientSecret(const std::optional<std::string>& secret);

    // The secret's digest, taken once: each request's is compared with it.
    std::optional<Botan::secure_vector<std::uint8_t>> m_digest;
};

}  // namespace zorn::detail
