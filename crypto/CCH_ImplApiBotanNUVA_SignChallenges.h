#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/CCH_ImplApiBotanNUVA_Base.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

// Signs a challenge inside the token with the private key of a given label;
// the store composite chooses the key (active contract or vehicle).
class CCH_ImplApiBotanNUVA_SignChallenges : public virtual CCH_ImplApiBotanNUVA_Base {
public:
    explicit CCH_ImplApiBotanNUVA_SignChallenges(CryptoWrapper crypto_wrapper);
    ~CCH_ImplApiBotanNUVA_SignChallenges() override = default;

    // Replaces `data` by its signature (r||s) over the bytes unchanged, without
    // hashing; false (data unchanged) without a wrapper, a token connection or
    // a key of that label.
    bool SignChlg_SignTheCertificate_ref(std::vector<std::uint8_t>& data, const std::string& private_key_label) const;

private:
    CryptoWrapper m_crypto_wrapper;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
