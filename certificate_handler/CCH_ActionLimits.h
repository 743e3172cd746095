#pragma once

#include <cstddef>
#include <cstdint>

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Contract slots are 0 to 9; 11 marks an index that was never set.
constexpr std::uint8_t kContractIndexMax = 9;
constexpr std::uint8_t kContractIndexUnset = 11;
// Longest DER certificate an action accepts.
constexpr std::size_t kMaxCertificateSize = 800;
// Longest EXI fragment, digest, signature or signed message.
constexpr std::size_t kMaxFragmentSize = 80000;

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
