/*
 * Keeps one record of the vehicle's certificate elements and answers queries from it without going
 * to the token. Labels are built first; a refresh then works on a copy of the record, finds
 * presence, validity and certificate data in that order, and puts the result back as a whole. The
 * data mutex serialises label builds and refreshes and is held across token access, while the view
 * mutex covers just the copying in and out, so readers do not wait for the token. Where both are
 * needed, the data mutex is taken first.
 */
#include "crypto/CCH_ImplApiBotanNUVA_VehicleCrt.h"

#include <utility>

#include "crypto/TeeConnectionScope.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

namespace {

constexpr std::uint8_t kFirstVehicleKeyId = 1;
constexpr std::uint8_t kLastVehicleKeyId = 5;

// The pointer leads into `vehicle`, so for the shared record the caller has to hold the view lock
// until the text is copied.
const std::string* LabelOf(const CCH_ImplApiBotanNUVA_Base::CVehicleData& vehicle, std::uint8_t key_id) {
    switch (key_id) {
        case 1:
            return &vehicle.m_label_crt;
        case 2:
            return &vehicle.m_label_priv_key;
        case 3:
            return &vehicle.m_label_temp_crt;
        case 4:
            return &vehicle.m_label_temp_priv_key;
        case 5:
            return &vehicle.m_label_temp_pub_key;
        default:
            return nullptr;
    }
}

// Needs a key id from 1 to 5, because the id becomes an array index: id 4 reads index 3, the
// temporary private key.
bool PresenceOf(const CCH_ImplApiBotanNUVA_Base::CVehicleData& vehicle, std::uint8_t key_id) {
    const auto& [crt, priv_key, temp_crt, temp_priv_key, temp_pub_key] = vehicle.m_objects_present;
    const bool present[] = {crt, priv_key, temp_crt, temp_priv_key, temp_pub_key};
    return present[key_id - kFirstVehicleKeyId];
}

}  // namespace

// Current and temporary elements share their kinds, so until the set digits are added both
// certificate labels read 5_7 and both private key labels 5_8.
CCH_ImplApiBotanNUVA_VehicleCrt::CCH_ImplApiBotanNUVA_VehicleCrt(CryptoWrapper crypto_wrapper)
    : m_category(5),
      m_kind_crt("_7"),
      m_kind_priv_key("_8"),
      m_kind_temp_crt("_7"),
      m_kind_temp_priv_key("_8"),
      m_kind_temp_pub_key("_9"),
      m_crypto_wrapper(std::move(crypto_wrapper)),
      m_logger(ara::log::CreateLogger("2HCC", "CCH Impl Api Botan NUVA Vehicle Crt")) {}

void CCH_ImplApiBotanNUVA_VehicleCrt::BuildAndCheckStoreVehicleCrtLabels() {
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    VehicleLabels labels = BuildVehicleCrtLabels();
    // Taken after the probing, so that readers can go on using the old labels while the token is
    // busy.
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    AssignLabels(m_vehicle_data, std::move(labels));
}

CCH_ImplApiBotanNUVA_VehicleCrt::VehicleLabels CCH_ImplApiBotanNUVA_VehicleCrt::BuildVehicleCrtLabels() {
    const std::string category = std::to_string(m_category);
    VehicleLabels labels{category + m_kind_crt, category + m_kind_priv_key, category + m_kind_temp_crt,
                         category + m_kind_temp_priv_key, category + m_kind_temp_pub_key};
    // Has to stay alive until the labels are completed, as the probing needs the open connection.
    const TeeConnectionScope connection(m_crypto_wrapper);
    if (connection.Connected()) {
        m_crypto_wrapper->GetVehicleElementsLabelsSuffixIdx(labels[0], labels[1], labels[2], labels[3], labels[4]);
    }
    return labels;
}

// One label stands for all five, because a single call completes them. A bare 5_7 means the digits
// are still missing; once a digit is appended the texts differ.
bool CCH_ImplApiBotanNUVA_VehicleCrt::VehicleLabelsIncomplete(const CVehicleData& vehicle) const {
    return vehicle.m_label_crt == std::to_string(m_category) + m_kind_crt;
}

void CCH_ImplApiBotanNUVA_VehicleCrt::AssignLabels(CVehicleData& vehicle, VehicleLabels&& labels) {
    vehicle.m_label_crt = std::move(labels[0]);
    vehicle.m_label_priv_key = std::move(labels[1]);
    vehicle.m_label_temp_crt = std::move(labels[2]);
    vehicle.m_label_temp_priv_key = std::move(labels[3]);
    vehicle.m_label_temp_pub_key = std::move(labels[4]);
}

// Readers see either the whole old record or the whole new one, since the steps below change a
// local copy. Holding the data mutex to the end keeps a second refresh or a label build from being
// overwritten by this older copy.
void CCH_ImplApiBotanNUVA_VehicleCrt::Refresh_VehicleCrt(bool reread_token) {
    const std::lock_guard<std::mutex> data_lock(m_mutex_data);
    CVehicleData vehicle;
    {
        const std::lock_guard<std::mutex> view_lock(m_mutex_view);
        vehicle = m_vehicle_data;
    }
    // Labels built while the token was unreachable would hide the vehicle
    // certificate until the next label build; complete them now.
    if (VehicleLabelsIncomplete(vehicle)) {
        AssignLabels(vehicle, BuildVehicleCrtLabels());
    }
    // Drops the previous findings but has to leave the labels, which the next step looks up. A
    // step that gives up early thus leaves no stale result behind.
    vehicle.Reset();
    // The order is fixed: validity is judged only for an installed pair, and the certificate is
    // read only when valid.
    CheckWhichVehicleElementArePresentInStore_ByObjType(reread_token, vehicle);
    CheckVehicleDataValidities(vehicle);
    BuildVehicleCrtData(vehicle);

    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    m_vehicle_data = std::move(vehicle);
}

void CCH_ImplApiBotanNUVA_VehicleCrt::CheckWhichVehicleElementArePresentInStore_ByObjType(const bool& reread_token,
                                                                                          CVehicleData& vehicle) {
    // With `reread_token` false the labels of the last inventory read are used. If a requested
    // re-read fails, the record stays as the reset left it and is not matched against an old
    // inventory.
    if (reread_token && !ReReadTokenInventory(m_crypto_wrapper)) {
        return;
    }
    // The order follows the key ids, and PresenceOf unpacks the tuple by position, so both have to
    // change together.
    vehicle.m_objects_present = {InventoryHolds(m_labels_certificates, vehicle.m_label_crt),
                                 InventoryHolds(m_labels_private_keys, vehicle.m_label_priv_key),
                                 InventoryHolds(m_labels_certificates, vehicle.m_label_temp_crt),
                                 InventoryHolds(m_labels_private_keys, vehicle.m_label_temp_priv_key),
                                 InventoryHolds(m_labels_public_keys, vehicle.m_label_temp_pub_key)};
    // A renewal's temporary elements do not count.
    vehicle.m_installed = std::get<0>(vehicle.m_objects_present) && std::get<1>(vehicle.m_objects_present);
}

void CCH_ImplApiBotanNUVA_VehicleCrt::CheckVehicleDataValidities(CVehicleData& vehicle) {
    const TeeConnectionScope connection(m_crypto_wrapper);
    if (!connection.Connected()) {
        return;
    }
    // An expiry check means nothing without a trustworthy clock, so without authentic time even an
    // installed certificate counts as not valid.
    if (AuthenticTimeAvailable()) {
        // The private key is not checked beyond its presence.
        vehicle.m_valid = vehicle.m_installed && m_crypto_wrapper->CheckX509CrtValidity(vehicle.m_label_crt);
        return;
    }
    vehicle.m_valid = false;
    if (vehicle.m_installed) {
        m_logger.LogInfo() << "CCH_ImplApiBotanNUVA_VehicleCrt::CheckVehicleDataValidities FAILED - because authtime "
                              "not available -> label: "
                           << vehicle.m_label_crt;
    }
}

void CCH_ImplApiBotanNUVA_VehicleCrt::BuildVehicleCrtData(CVehicleData& vehicle) {
    bool read = false;
    {
        const TeeConnectionScope connection(m_crypto_wrapper);
        if (connection.Connected() && vehicle.m_valid) {
            // Non-empty texts decline EMAID and common name; the serial number,
            // empty after the reset, is read.
            std::string emaid = "no_need_emaid";
            std::string subject_common_name = "no_need_subj_comm_name";
            read = m_crypto_wrapper->GetX509CrtData_byLabel(vehicle.m_label_crt, vehicle.m_raw_crt, emaid,
                                                            subject_common_name, vehicle.m_serial_nr);
        }
    }
    // Also reached when there was no valid certificate to read, so the message appears for a
    // vehicle without one too. From here on a valid record implies that its certificate bytes were
    // read.
    if (!read) {
        m_logger.LogInfo() << "[CCH_ImplApiBotanNUVA_VehicleCrt::BuildVehicleCrtData] Building process of the vehicle "
                              "certificate raw data failed...";
        // A certificate that could not be read is not valid.
        vehicle.m_valid = false;
        vehicle.m_raw_crt.clear();
        vehicle.m_serial_nr.clear();
    }
}

bool CCH_ImplApiBotanNUVA_VehicleCrt::VCrt_GetVehicleData_element_ref(
    std::vector<std::uint8_t>& der, pnc::pnc_utilities::VEHICLE_ELEMENT_TYPE&& element_type) const {
    // The private key never leaves the token.
    if (element_type != pnc::pnc_utilities::E_VEH_Certificate) {
        return false;
    }
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    if (!m_vehicle_data.m_valid) {
        return false;
    }
    der = m_vehicle_data.m_raw_crt;
    return true;
}

bool CCH_ImplApiBotanNUVA_VehicleCrt::VCrt_GetVehPrivateKey_label(std::string& label) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    if (!m_vehicle_data.m_valid) {
        return false;
    }
    label = m_vehicle_data.m_label_priv_key;
    return !label.empty();
}

bool CCH_ImplApiBotanNUVA_VehicleCrt::GetVehicleCrt_SerialNr(std::string& serial_number) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // The serial number is tested separately because validity follows from the read's return
    // value, not from the text it delivered.
    if (!m_vehicle_data.m_installed || !m_vehicle_data.m_valid || m_vehicle_data.m_serial_nr.empty()) {
        return false;
    }
    serial_number = m_vehicle_data.m_serial_nr;
    return true;
}

bool CCH_ImplApiBotanNUVA_VehicleCrt::Get_VehicleEelement_Labelby_KeyId(const std::uint8_t& key_id,
                                                                        std::string& label) const {
    label.clear();
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    const std::string* element_label = LabelOf(m_vehicle_data, key_id);
    if (element_label == nullptr) {
        return false;
    }
    label = *element_label;
    return true;
}

// The return value tells whether the key id is known, `present` whether the last refresh found the
// object: id 4 without a temporary private key gives true with `present` false. The range test has
// to precede PresenceOf, which would otherwise index outside its array for 0 or 6.
bool CCH_ImplApiBotanNUVA_VehicleCrt::ExistElementByKeyId_VehicleData(const std::uint8_t& key_id, bool& present) const {
    if (key_id < kFirstVehicleKeyId || key_id > kLastVehicleKeyId) {
        present = false;
        return false;
    }
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    present = PresenceOf(m_vehicle_data, key_id);
    return true;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva
