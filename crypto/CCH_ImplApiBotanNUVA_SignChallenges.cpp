/*
 * Signs caller-supplied bytes with the token key of a given label, holding a token connection just
 * for the length of the call.
 */
#include "crypto/CCH_ImplApiBotanNUVA_SignChallenges.h"

#include <utility>

#include "crypto/TeeConnectionScope.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

CCH_ImplApiBotanNUVA_SignChallenges::CCH_ImplApiBotanNUVA_SignChallenges(CryptoWrapper crypto_wrapper)
    : m_crypto_wrapper(std::move(crypto_wrapper)),
      m_logger(ara::log::CreateLogger("2GIM", "CCH Impl Api Botan NUVA SignChallenges")) {}

bool CCH_ImplApiBotanNUVA_SignChallenges::SignChlg_SignTheCertificate_ref(std::vector<std::uint8_t>& data,
                                                                          const std::string& private_key_label) const {
    m_logger.LogInfo() << "CCH_ImplApiBotanNUVA_SignChallenges::SignChlg_SignTheCertificate_ref";
    const TeeConnectionScope connection(m_crypto_wrapper);
    // The connection test has to come first: without a wrapper the scope is not connected, and the
    // short circuit then keeps the empty wrapper from being dereferenced and `data` from being
    // changed.
    return connection.Connected() && m_crypto_wrapper->SignData(data, private_key_label, false);
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
