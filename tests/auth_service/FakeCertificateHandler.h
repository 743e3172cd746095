/*
 * Answers the certificate interface with fixed values, apart from the certificate reads, which
 * hang on one switch. The three contract getters and the vehicle getter share one private read, so
 * they succeed or fail together, while the two availability queries say yes either way. A fresh
 * object is therefore in the state "available but unreadable", and a test sets
 * certificatesReadable to leave it. The switch is a plain bool, so set it before other threads
 * start reading; the counter is atomic and may be read while they run.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/CPnCFacadeElement.h"
#include "certificate_handler/CCH_AbstractInterface.h"

namespace pnc::auth_test {

// A contract certificate handler that reports a contract and vehicle data
// available, reads its certificates only when told to and counts the marks
// it is asked to set: for the cases the real one over a token cannot produce
// (a contract reported available that cannot be read).
class FakeCertificateHandler : public pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_AbstractInterface,
                               public CPnCFacadeElement {
public:
    bool certificatesReadable = false;
    std::atomic<int> contractsMarkedSent{0};

    // Reports success without touching the switch or the counter, so a count carries on across
    // resets.
    bool ResetAuthenticationDataRef() override { return true; }
    bool CCrt_ExistContractsAvailableToSend() const override { return true; }
    bool CCrt_MarkTheFirstAvailableContract_Sent() override {
        // Counts calls, not contracts: a second mark of the same contract counts again, and
        // unreadable certificates do not stop it.
        ++contractsMarkedSent;
        return true;
    }
    bool CCrt_GetFromFirstAvailableContr_MoSub1CaCertificate(std::vector<std::uint8_t>& der) const override {
        return Read(der);
    }
    bool CCrt_GetFromFirstAvailableContr_MoSub2CaCertificate(std::vector<std::uint8_t>& der) const override {
        return Read(der);
    }
    bool CCrt_GetFromFirstAvailableContr_ContractCertificate(std::vector<std::uint8_t>& der) const override {
        return Read(der);
    }
    bool VCrt_ExistValidVehicleData() const override { return true; }
    bool VCrt_GetVehicleCertificate(std::vector<std::uint8_t>& der) const override { return Read(der); }

    // Nothing else is asked of it.
    void RefreshDataRef() override {}
    void BuildAndCheckDataRef() override {}
    // Both forms of the slot mask agree that no bit is set.
    std::uint8_t GetSlotBitIndexes_UInt8(pnc::pnc_utilities::ECertificateEnvironmetType&&) const override { return 0; }
    std::bitset<8> GetSlotBitIndexes_bitset(pnc::pnc_utilities::ECertificateEnvironmetType&&) const override {
        return {};
    }
    std::vector<std::uint8_t> GetCertificateHashValue_V2G(
        pnc::pnc_utilities::ECertificateSlotIdx_V2G&&) const override {
        return {};
    }
    std::vector<std::uint8_t> GetCertificateHashValue_PE(pnc::pnc_utilities::ECertificateSlotIdx_PE&&) const override {
        return {};
    }
    bool MarkNextCertificateToSend() override { return false; }
    bool MarkFirstCertificateToSend() override { return false; }
    bool ExistCertificateMarkedToSend() const override { return false; }
    bool CertificateMarkedToSend_IsLastOne() const override { return true; }
    bool GetMarkedCertificate_IdxPos_1_10(std::uint8_t&) const override { return false; }
    bool GetMarkedCertificate_ByteRawData(std::vector<std::uint8_t>&) const override { return false; }
    bool CCrt_GetFromFirstAvailableContr_PrivateKey(std::vector<std::uint8_t>&) const override { return false; }
    bool CCrt_ActiveKey_Available() const override { return false; }
    bool VCrt_GetVehicleKey(std::vector<std::uint8_t>&) const override { return false; }
    bool SignChlg_SignTheCertificate(bool, std::vector<std::uint8_t>&) const override { return false; }
    bool RetrieveCertificateEnvironmentType(const std::vector<std::uint8_t>&, bool&) const override { return false; }

private:
    bool Read(std::vector<std::uint8_t>& der) const {
        // A refused read leaves the caller's buffer as it was, it is not cleared.
        if (!certificatesReadable) {
            return false;
        }
        // An empty DER sequence: enough for a reply that is not empty, but no certificate that
        // would parse.
        der = {0x30, 0x00};
        return true;
    }
};

}  // namespace pnc::auth_test
