// Presence by label, reading stored labels back, and the choice of the
// vehicle label sets by probing the token.
#include <optional>
#include <string>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/pkcs11/Object.h"

namespace pnc::pnc_common {

// The three bool queries fold the tri-state answer of Presence into yes or no, so false covers
// both an object that was not found and a search that could not be carried out. A caller that must
// tell these apart, for example before creating a replacement, needs the optional variants below.
bool CCryptoLibraryWrapperBotan_new_NUVA::CheckIfCertificatePresentInStore_ByLabel(const std::string& label) const {
    return Presence("CheckIfCertificatePresentInStore_ByLabel", label, ObjectClass::Certificate).value_or(false);
}

bool CCryptoLibraryWrapperBotan_new_NUVA::CheckIfPrivateKeyPresentInStore_ByLabel(const std::string& label) const {
    return Presence("CheckIfPrivateKeyPresentInStore_ByLabel", label, ObjectClass::PrivateKey).value_or(false);
}

bool CCryptoLibraryWrapperBotan_new_NUVA::CheckIfPublicKeyPresentInStore_ByLabel(const std::string& label) const {
    return Presence("CheckIfPublicKeyPresentInStore_ByLabel", label, ObjectClass::PublicKey).value_or(false);
}

// The optional variants pass on the answer of Presence unchanged: true for found, false for a
// completed search without a match or a label that cannot name an object, and nullopt when the
// connection is not ready or the search threw.
std::optional<bool> CCryptoLibraryWrapperBotan_new_NUVA::CertificatePresence(const std::string& label) const {
    return Presence("CertificatePresence", label, ObjectClass::Certificate);
}

std::optional<bool> CCryptoLibraryWrapperBotan_new_NUVA::PrivateKeyPresence(const std::string& label) const {
    return Presence("PrivateKeyPresence", label, ObjectClass::PrivateKey);
}

std::optional<bool> CCryptoLibraryWrapperBotan_new_NUVA::PublicKeyPresence(const std::string& label) const {
    return Presence("PublicKeyPresence", label, ObjectClass::PublicKey);
}

// Takes the operation lock and then delegates to the search that does not lock. The mutex is not
// recursive, so code already holding it must call CheckIfElementPresentInStore_ByLabel directly,
// as ProbeVehicleLabel does.
std::optional<bool> CCryptoLibraryWrapperBotan_new_NUVA::Presence(const std::string& operation,
                                                                  const std::string& label,
                                                                  ObjectClass object_class) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    if (!ConnectionReady(operation)) {
        return std::nullopt;
    }
    return CheckIfElementPresentInStore_ByLabel(label, object_class);
}

// Expects the caller to hold the operation lock. It checks the connection itself because the
// vehicle label probes reach it without passing through Presence.
std::optional<bool> CCryptoLibraryWrapperBotan_new_NUVA::CheckIfElementPresentInStore_ByLabel(
    const std::string& label, ObjectClass object_class) const {
    const std::string name = "CheckIfElementPresentInStore_ByLabel";
    if (!ConnectionReady(name)) {
        return std::nullopt;
    }
    // An empty label is answered with a definite false, not nullopt, and the token is not
    // searched.
    if (label.empty()) {
        return false;
    }
    try {
        bool converted = false;
        // The text label is converted to its stored binary form before the search. When converted
        // stays false there is nothing to search for, so the answer is a definite false.
        const auto label_value = Botan::PKCS11::Object::parse_key_id(label, converted);
        if (!converted) {
            m_logger.LogInfo() << name << " ret_parse ERROR for: " << ObjectClassName(object_class)
                               << " -> label = " << label;
            return false;
        }
        const bool present = !FindByLabel(object_class, label_value).empty();
        m_logger.LogInfo() << name << " - " << ObjectClassName(object_class) << " -> label = " << label
                           << (present ? " - FOUND!" : " - NOT FOUND");
        return present;
    } catch (const std::exception& e) {
        m_logger.LogInfo() << name << " ..EXCEPTION for label: " << label << " -> " << e.what();
    } catch (...) {
        m_logger.LogInfo() << name << " ..EXCEPTION! - " << ObjectClassName(object_class) << " -> label = " << label;
    }
    // The search failed: the object may well be there.
    return std::nullopt;
}

// Turns a stored binary label into text of the form category_id. The octets 3, 0x2C, 0x01 give id
// 44 + 1 * 256 = 300 and so the text "3_300". When the connection is not ready, text is left as it
// was.
bool CCryptoLibraryWrapperBotan_new_NUVA::ParseLabelAttributeFromSVtoString(const Botan::secure_vector<uint8_t>& value,
                                                                            std::string& text) const {
    if (!ConnectionReady("ParseLabelAttributeFromSVtoString")) {
        return false;
    }
    // One category octet and at least one id octet are needed. This check also keeps the size() -
    // 1 below from wrapping around on an empty value.
    if (value.size() < 2) {
        text = "unknow_label_format";
        return false;
    }
    // The id takes up to four octets after the category, least significant
    // first; shorter values give a shorter id, further octets are ignored.
    std::uint32_t id = 0;
    const std::size_t id_octets = std::min<std::size_t>(value.size() - 1, 4);
    for (std::size_t i = 0; i < id_octets; ++i) {
        // The octet is widened to 32 bits before the shift, because a promoted signed int would
        // not hold an octet of 0x80 or more shifted by 24.
        id |= static_cast<std::uint32_t>(value[1 + i]) << (8 * i);
    }
    text = std::to_string(static_cast<unsigned>(value[0])) + "_" + std::to_string(id);
    return true;
}

// The five strings go in as base labels without a suffix and come back with the suffix of the
// chosen set. Passing in the results of an earlier call would add a second suffix.
void CCryptoLibraryWrapperBotan_new_NUVA::GetVehicleElementsLabelsSuffixIdx(std::string& crt, std::string& priv_key,
                                                                            std::string& temp_crt,
                                                                            std::string& temp_priv_key,
                                                                            std::string& temp_pub_key) {
    std::lock_guard<std::mutex> operation(m_mutex_operation);
    const bool ready = ConnectionReady("GetVehicleElementsLabelsSuffixIdx");
    // The bases are copied into the members even when the connection is not ready, since the steps
    // and the fallback work on the members. Assigning them afresh keeps suffixes from piling up
    // over repeated calls.
    m_label_veh_crt = crt;
    m_label_veh_priv_key = priv_key;
    m_label_veh_temp_crt = temp_crt;
    m_label_veh_temp_priv_key = temp_priv_key;
    m_label_veh_temp_pub_key = temp_pub_key;
    // A temporary key pair decides first, otherwise the installed vehicle
    // certificate; with neither, set 0 is current.
    const bool decided = ready && (SetVehicleElementsLabelsSuffixIdx_Step1() ||
                                   SetVehicleElementsLabelsSuffixIdx_Step2() ||
                                   SetVehicleElementsLabelsSuffixIdx_Step3() ||
                                   SetVehicleElementsLabelsSuffixIdx_Step4());
    // A successful step has already appended its suffixes and stopped the || chain, so this
    // fallback must not run after one. It also serves a connection that is not ready, which means
    // the caller gets suffixed labels in either case.
    if (!decided) {
        AppendVehLabelSuffixIdx(m_label_suffix_0, m_label_suffix_1);
    }
    crt = m_label_veh_crt;
    priv_key = m_label_veh_priv_key;
    temp_crt = m_label_veh_temp_crt;
    temp_priv_key = m_label_veh_temp_priv_key;
    temp_pub_key = m_label_veh_temp_pub_key;
}

// Current and temporary labels get their digits together, so the certificate and private key stay
// in one set and the three temporary elements in the other.
void CCryptoLibraryWrapperBotan_new_NUVA::AppendVehLabelSuffixIdx(const std::string& current_digit,
                                                                  const std::string& temporary_digit) {
    m_label_veh_crt += current_digit;
    m_label_veh_priv_key += current_digit;
    m_label_veh_temp_crt += temporary_digit;
    m_label_veh_temp_priv_key += temporary_digit;
    m_label_veh_temp_pub_key += temporary_digit;
}

// The members change only after a hit. A miss leaves the bases bare, which the next step relies on
// when it builds its own label from them.
bool CCryptoLibraryWrapperBotan_new_NUVA::ProbeVehicleLabel(const std::string& label, ObjectClass object_class,
                                                            const std::string& current_digit,
                                                            const std::string& temporary_digit) {
    // A search that failed counts as a miss here, and the choice moves on to the next step.
    if (!CheckIfElementPresentInStore_ByLabel(label, object_class).value_or(false)) {
        return false;
    }
    AppendVehLabelSuffixIdx(current_digit, temporary_digit);
    return true;
}

// A temporary public key under suffix 0 means set 0 is being prepared, so set 1 is current. This
// step comes first and wins if both sets hold a temporary public key.
bool CCryptoLibraryWrapperBotan_new_NUVA::SetVehicleElementsLabelsSuffixIdx_Step1() {
    return ProbeVehicleLabel(m_label_veh_temp_pub_key + m_label_suffix_0, ObjectClass::PublicKey, m_label_suffix_1,
                             m_label_suffix_0);
}

// The mirror case: a temporary public key under suffix 1 makes set 0 current.
bool CCryptoLibraryWrapperBotan_new_NUVA::SetVehicleElementsLabelsSuffixIdx_Step2() {
    return ProbeVehicleLabel(m_label_veh_temp_pub_key + m_label_suffix_1, ObjectClass::PublicKey, m_label_suffix_0,
                             m_label_suffix_1);
}

// Here the probed certificate is itself the current one, so its own suffix becomes the current
// digit, unlike in the two steps before. If both sets hold a certificate, set 0 wins by order.
bool CCryptoLibraryWrapperBotan_new_NUVA::SetVehicleElementsLabelsSuffixIdx_Step3() {
    return ProbeVehicleLabel(m_label_veh_crt + m_label_suffix_0, ObjectClass::Certificate, m_label_suffix_0,
                             m_label_suffix_1);
}

// Reached when no earlier probe had a hit; a certificate under suffix 1 makes set 1 current and
// leaves set 0 for temporary elements.
bool CCryptoLibraryWrapperBotan_new_NUVA::SetVehicleElementsLabelsSuffixIdx_Step4() {
    return ProbeVehicleLabel(m_label_veh_crt + m_label_suffix_1, ObjectClass::Certificate, m_label_suffix_1,
                             m_label_suffix_0);
}

}  // namespace pnc::pnc_common
