#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/CertificateEnvironmentType.h"
#include "crypto/InitTrustAnchorElementKeyId.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

// The in-memory picture of every credential slot of the token, shared by the
// five parts of the store (each has this class as its virtual base).
//
// Locks, outermost first:
// - m_mutex_data keeps refreshes and label builds apart. Each holds it for its
//   whole run and calls the crypto wrapper (whose locks nest inside, and the
//   info dispatcher's inside those) and the info dispatcher under it.
// - m_mutex_view is a leaf over the records, the bit sets and the group list.
//   Queries and marks hold it while they read or write; a refresh holds it
//   only to copy its records out and to publish the records it has built, so
//   no reader sees a refresh half done. Nothing but the logger is called
//   under it: never the token, never the info dispatcher.
// Labels, slot indexes and key ids are written only under both locks, so a
// refresh may read them from its own copy without the view lock.
class CCH_ImplApiBotanNUVA_Base {
public:
    class ICCKDataBaseState {
    public:
        virtual ~ICCKDataBaseState() = default;
        // Forgets what the last refresh found; what the label build set stays.
        virtual void Reset() = 0;

    protected:
        ICCKDataBaseState() = default;
        ICCKDataBaseState(const ICCKDataBaseState&) = default;
        ICCKDataBaseState(ICCKDataBaseState&&) = default;
        ICCKDataBaseState& operator=(const ICCKDataBaseState&) = default;
        ICCKDataBaseState& operator=(ICCKDataBaseState&&) = default;
    };

    // One root CA certificate slot.
    struct SCertificateDataX : public ICCKDataBaseState {
        explicit SCertificateDataX(
            pnc::pnc_utilities::ECertificateEnvironmetType env_type = pnc::pnc_utilities::E_CET_V2G)
            : m_env_type(env_type) {}
        void Reset() override;

        bool m_installed = false;
        bool m_valid = false;  // installed, valid at authentic time and read
        std::vector<std::uint8_t> m_raw_crt;
        std::vector<std::uint8_t> m_hash_value;  // SHA-1 fingerprint, 20 octets
        pnc::pnc_utilities::ECertificateEnvironmetType m_env_type;
        std::string m_label;
        std::uint8_t m_idx = 0;
        bool m_marked_to_send = false;
    };

    // One contract slot: MO Sub-CA 1, MO Sub-CA 2, contract certificate and key.
    struct CContractData : public ICCKDataBaseState {
        void Reset() override;

        bool m_installed = false;  // all four objects are on the token
        bool m_valid = false;      // installed, certificates valid at authentic time and read
        std::string m_label_mo_sub1_ca;
        std::string m_label_mo_sub2_ca;
        std::string m_label_crt;
        std::string m_label_priv_key;
        std::string m_emaid;
        std::string m_subj_comm_name;
        bool m_active = false;  // this slot's key signs; survives refreshes while valid
        bool m_sent = false;
        std::uint8_t m_idx = 0;
        std::vector<std::uint8_t> m_raw_mo_sub1_ca;
        std::vector<std::uint8_t> m_raw_mo_sub2_ca;
        std::vector<std::uint8_t> m_raw_crt;
        std::tuple<bool, bool, bool, bool> m_objects_present{false, false, false, false};
    };

    // One element of the initial trust anchor.
    struct CInitTrustAnchorData : public ICCKDataBaseState {
        static constexpr std::uint8_t kObjKindPrivateKey = 1;
        static constexpr std::uint8_t kObjKindCertificate = 2;

        // m_present stays: the presence step keeps its last answer when the
        // token cannot be reached.
        void Reset() override;

        bool m_present = false;
        bool m_valid = false;
        bool m_mandatory = true;
        std::string m_label;
        pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID m_key_id =
            static_cast<pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID>(0);
        std::uint8_t m_obj_kind = kObjKindCertificate;
        std::vector<std::uint8_t> m_raw;
    };

    // The vehicle certificate elements: the current set and a renewal's
    // temporary set.
    struct CVehicleData : public ICCKDataBaseState {
        void Reset() override;

        bool m_installed = false;  // vehicle certificate and private key are on the token
        bool m_valid = false;      // installed, certificate valid at authentic time and read
        std::string m_label_crt;
        std::string m_label_priv_key;
        std::string m_label_temp_crt;
        std::string m_label_temp_priv_key;
        std::string m_label_temp_pub_key;
        std::string m_serial_nr;
        std::vector<std::uint8_t> m_raw_crt;
        std::tuple<bool, bool, bool, bool, bool> m_objects_present{false, false, false, false, false};
    };

    using CertificateSlots = std::array<SCertificateDataX, 5>;
    using ContractSlots = std::array<CContractData, 10>;
    using InitTrustAnchorElements = std::array<CInitTrustAnchorData, 6>;
    using LabelList = std::forward_list<std::string>;
    using CryptoWrapper = std::shared_ptr<pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf>;

    CCH_ImplApiBotanNUVA_Base();
    virtual ~CCH_ImplApiBotanNUVA_Base() = default;
    CCH_ImplApiBotanNUVA_Base(const CCH_ImplApiBotanNUVA_Base&) = delete;
    CCH_ImplApiBotanNUVA_Base& operator=(const CCH_ImplApiBotanNUVA_Base&) = delete;

protected:
    // The first step of a root CA refresh, on the records it is building:
    // every slot loses flags, marks, DER and fingerprint. The bit sets are
    // rewritten from these records when the refresh publishes them.
    static void ResetAllCertifDataAndSlotsX(CertificateSlots& v2g, CertificateSlots& pe);
    // Clears the active mark of all ten contracts. Caller holds m_mutex_view.
    void ResetContractKey_ActiveStatus();

    // Re-reads the three inventory lists in their own token connection; false
    // (lists as the wrapper left them) when the token cannot be reached or
    // listed. Caller holds m_mutex_data.
    bool ReReadTokenInventory(const CryptoWrapper& wrapper);
    static bool InventoryHolds(const LabelList& labels, const std::string& label);
    // Reads only the DER of a stored certificate (EMAID, common name and
    // serial number are declined). Caller holds a token connection.
    static bool ReadCertificateDer(const CryptoWrapper& wrapper, const std::string& label,
                                   std::vector<std::uint8_t>& der);
    // Whether the info dispatcher has authentic time; the value itself is the
    // wrapper's business.
    static bool AuthenticTimeAvailable();

    std::uint8_t m_idx_ita_priv_key = 0;
    CertificateSlots m_crt_data_v2g;
    CertificateSlots m_crt_data_pe;
    std::bitset<8> m_slots_v2g;  // bit i: V2G slot index i valid
    std::bitset<8> m_slots_pe;
    ContractSlots m_contract_data;
    InitTrustAnchorElements m_ita_data;
    // Groups of elements of which at least one must be valid.
    std::forward_list<std::set<pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID>> m_groups_atleastone;
    CVehicleData m_vehicle_data;
    std::mutex m_mutex_data;
    mutable std::mutex m_mutex_view;
    ara::log::Logger& m_logger;
    // The token inventory of the last re-reading refresh; used only under
    // m_mutex_data.
    LabelList m_labels_certificates;
    LabelList m_labels_private_keys;
    LabelList m_labels_public_keys;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
