#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/CCH_ImplApiBotanNUVA_Base.h"
#include "crypto/VehicleElementType.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

// The vehicle certificate elements, key ids 1 to 5: certificate (5_7s) and
// private key (5_8s) of the current label set s, and the certificate (5_7t),
// private key (5_8t) and public key (5_9t) of a renewal in the other set t.
// Which digit is current is found by probing the token when the labels are
// built.
class CCH_ImplApiBotanNUVA_VehicleCrt : public virtual CCH_ImplApiBotanNUVA_Base {
public:
    explicit CCH_ImplApiBotanNUVA_VehicleCrt(CryptoWrapper crypto_wrapper);
    ~CCH_ImplApiBotanNUVA_VehicleCrt() override = default;

    // Builds the five labels and completes them with their set digits by
    // probing the token; without the token they stay without digits (and are
    // completed by the next refresh that reaches it).
    void BuildAndCheckStoreVehicleCrtLabels();
    // Rebuilds presence (re-reading the inventory first when asked),
    // validity, DER and serial number from the token.
    void Refresh_VehicleCrt(bool reread_token);

    // A copy of the vehicle certificate; false (output untouched) when not
    // valid or for any other element type.
    bool VCrt_GetVehicleData_element_ref(std::vector<std::uint8_t>& der,
                                         pnc::pnc_utilities::VEHICLE_ELEMENT_TYPE&& element_type) const;
    // False (output untouched) when the vehicle data is not valid.
    bool VCrt_GetVehPrivateKey_label(std::string& label) const;
    // False (output untouched) when not installed, not valid or not read.
    bool GetVehicleCrt_SerialNr(std::string& serial_number) const;
    // The label whether or not the object exists; false (empty output) for a
    // key id outside 1 to 5.
    bool Get_VehicleEelement_Labelby_KeyId(const std::uint8_t& key_id, std::string& label) const;
    // False (output false) for a key id outside 1 to 5.
    bool ExistElementByKeyId_VehicleData(const std::uint8_t& key_id, bool& present) const;

protected:
    // The steps of a refresh, working on the record it is building.
    void CheckWhichVehicleElementArePresentInStore_ByObjType(const bool& reread_token, CVehicleData& vehicle);
    void CheckVehicleDataValidities(CVehicleData& vehicle);
    void BuildVehicleCrtData(CVehicleData& vehicle);

private:
    using VehicleLabels = std::array<std::string, 5>;

    // The five labels in key id order, completed when the token can be
    // reached. Caller holds m_mutex_data.
    VehicleLabels BuildVehicleCrtLabels();
    // Built while the token could not be reached: no object carries them.
    bool VehicleLabelsIncomplete(const CVehicleData& vehicle) const;
    static void AssignLabels(CVehicleData& vehicle, VehicleLabels&& labels);

    std::uint8_t m_category;
    std::string m_kind_crt;
    std::string m_kind_priv_key;
    std::string m_kind_temp_crt;
    std::string m_kind_temp_priv_key;
    std::string m_kind_temp_pub_key;
    CryptoWrapper m_crypto_wrapper;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
