#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "crypto/CertificateEnvironmentType.h"
#include "crypto/CertificateSlotIdx.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf {

// The contract certificate handler as the PlugAndChargeAuth provider sees it:
// the credential store's cached view, the send marks of an authentication and
// challenge signing. Takes no lock of its own; queries answer from the last
// refresh and never touch the token, except the signature and the
// environment test.
class CCH_AbstractInterface {
public:
    // Re-reads the trust anchor, the root CAs (from the token), the contracts
    // and the vehicle data (from the inventory just read).
    virtual void RefreshDataRef() = 0;
    // Builds the label tables and checks which elements are present.
    virtual void BuildAndCheckDataRef() = 0;
    // Clears the root CA send mark and the contracts' sent marks.
    virtual bool ResetAuthenticationDataRef() = 0;

    // Bit i set when root CA slot i+1 of V2G (E_CET_V2G) or PE (any other
    // value) was valid at the last refresh.
    virtual std::uint8_t GetSlotBitIndexes_UInt8(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const = 0;
    // The same bits. A copy: the store hands out copies, a reference would dangle.
    virtual std::bitset<8> GetSlotBitIndexes_bitset(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const = 0;
    // The stored hash of a root CA slot; empty when the slot is not valid.
    virtual std::vector<std::uint8_t> GetCertificateHashValue_V2G(
        pnc::pnc_utilities::ECertificateSlotIdx_V2G&& index) const = 0;
    virtual std::vector<std::uint8_t> GetCertificateHashValue_PE(
        pnc::pnc_utilities::ECertificateSlotIdx_PE&& index) const = 0;

    // Root CA send mark: the first valid V2G slot, else the first valid PE
    // slot; the next one after the marked slot. False when nothing is marked.
    virtual bool MarkNextCertificateToSend() = 0;
    virtual bool MarkFirstCertificateToSend() = 0;
    virtual bool ExistCertificateMarkedToSend() const = 0;
    virtual bool CertificateMarkedToSend_IsLastOne() const = 0;
    // Position 1 to 5 (V2G) or 6 to 10 (PE); false, unchanged, without a mark.
    virtual bool GetMarkedCertificate_IdxPos_1_10(std::uint8_t& position) const = 0;
    // DER of the marked root CA; false without a mark.
    virtual bool GetMarkedCertificate_ByteRawData(std::vector<std::uint8_t>& der) const = 0;

    // Contracts: the first available contract is the lowest valid slot not yet
    // marked sent. The getters leave the data untouched and answer false when
    // there is none.
    virtual bool CCrt_ExistContractsAvailableToSend() const = 0;
    virtual bool CCrt_MarkTheFirstAvailableContract_Sent() = 0;
    virtual bool CCrt_GetFromFirstAvailableContr_MoSub1CaCertificate(std::vector<std::uint8_t>& der) const = 0;
    virtual bool CCrt_GetFromFirstAvailableContr_MoSub2CaCertificate(std::vector<std::uint8_t>& der) const = 0;
    virtual bool CCrt_GetFromFirstAvailableContr_ContractCertificate(std::vector<std::uint8_t>& der) const = 0;
    virtual bool CCrt_GetFromFirstAvailableContr_PrivateKey(std::vector<std::uint8_t>& der) const = 0;
    virtual bool CCrt_ActiveKey_Available() const = 0;

    // Vehicle data: certificate and key valid; their bytes when they are.
    virtual bool VCrt_ExistValidVehicleData() const = 0;
    virtual bool VCrt_GetVehicleCertificate(std::vector<std::uint8_t>& der) const = 0;
    virtual bool VCrt_GetVehicleKey(std::vector<std::uint8_t>& der) const = 0;

    // Replaces `data` by its signature made in the token, with the active
    // contract's key (true) or the vehicle key (false). False when that key
    // is not usable; the data are then not to be used.
    virtual bool SignChlg_SignTheCertificate(bool with_contract_key, std::vector<std::uint8_t>& data) const = 0;
    // Whether a DER root CA certificate belongs to V2G (`is_v2g` true) or PE.
    // False when the token or the certificate cannot be read; the flag then
    // carries no meaning.
    virtual bool RetrieveCertificateEnvironmentType(const std::vector<std::uint8_t>& der, bool& is_v2g) const = 0;

    virtual ~CCH_AbstractInterface() = default;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf
