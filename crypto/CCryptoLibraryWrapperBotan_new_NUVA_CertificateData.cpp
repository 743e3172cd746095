// Stored certificates and their data, authentic time and validity, PKCS#7
// chains, and raw attributes of token objects.
#include <botan/bigint.h>
#include <botan/data_src.h>
#include <botan/hex.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <tuple>

#include "app/CommonInfoDispatcher.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/PKCS7.h"

namespace pnc::pnc_common {

namespace {

using AuthenticTime = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                 std::uint32_t>;

// Upper limit, in octets, for a certificate handed out by GetX509CrtDataAndHashValue and
// GetX509CrtData_byLabel: 800 passes, 801 makes the call fail.
constexpr std::size_t kMaxEncodedCertificate = 800;
// A SHA-1 digest is exactly 20 octets, so the fingerprint check in GetX509CrtDataAndHashValue
// accepts a full digest at this limit.
constexpr std::size_t kMaxHash = 20;

}  // namespace

// Takes no lock and does not test the connection before it follows m_tee_connection. The callers
// here hold m_mutex_operation, see ConnectionReady succeed and reject an empty label first. They
// call it inside a try block and treat a null result as not found.
std::shared_ptr<const Botan::X509_Certificate> CCryptoLibraryWrapperBotan_new_NUVA::StoredCertificate(
    const std::string& label) const {
    return m_tee_connection->m_certificate_store->find_cert_by_label(label);
}

// Asks the dispatcher for authentic time, given as six numbers, and turns it into a Botan time.
// The device clock is never used in its place: without authentic time the result is false and
// `current` keeps its former value.
bool CCryptoLibraryWrapperBotan_new_NUVA::GetCurrentTime_X509_Time(Botan::X509_Time& current) const {
    const std::string name = "GetCurrentTime_X509_Time";
    if (!ConnectionReady(name)) {
        return false;
    }
    boost::any answer;
    if (!info_dispatcher::CommonInfoDispatcher::instance().GetInfoData(
            answer, pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime)) {
        return false;
    }
    try {
        // The cast needs exactly this tuple type; any other content throws and ends in the catch
        // below. The names bind to the tuple inside `answer`, in the order year to second, so
        // `answer` must outlive their use.
        const auto& [year, month, day, hour, minute, second] = boost::any_cast<const AuthenticTime&>(answer);
        std::tm broken_down{};
        broken_down.tm_sec = static_cast<int>(second);
        broken_down.tm_min = static_cast<int>(minute);
        broken_down.tm_hour = static_cast<int>(hour);
        broken_down.tm_mday = static_cast<int>(day);
        // std::tm counts months from 0 and years from 1900: March 2024 arrives as 3 and 2024 and
        // becomes 2 and 124.
        broken_down.tm_mon = static_cast<int>(month) - 1;
        broken_down.tm_year = static_cast<int>(year) - 1900;
        // Authentic time is UTC: timegm, so that the device's time zone never
        // shifts it (mktime would read it as local time).
        const std::time_t seconds = ::timegm(&broken_down);
        // timegm reports failure as -1. The throw is caught a few lines below, so this failure
        // gets the same log line and false result as a wrong tuple type.
        if (seconds == static_cast<std::time_t>(-1)) {
            throw std::out_of_range("authentic time out of range");
        }
        current = Botan::X509_Time(std::chrono::system_clock::from_time_t(seconds));
        return true;
    } catch (...) {
        m_logger.LogInfo() << name << " EXCEPTION!";
        return false;
    }
}

// Shared core of the three CheckX509CrtValidity overloads. It takes no lock because they already
// hold m_mutex_operation, and a std::mutex must not be locked twice by one thread. Call it only
// with that lock held.
bool CCryptoLibraryWrapperBotan_new_NUVA::CheckX509CrtValidity_internal(
    const Botan::X509_Certificate& certificate) const {
    const std::string name = "CheckX509CrtValidity_internal";
    if (!ConnectionReady(name)) {
        return false;
    }
    try {
        const Botan::X509_Time not_before = certificate.not_before();
        const Botan::X509_Time not_after = certificate.not_after();
        Botan::X509_Time current;
        bool valid = false;
        if (GetCurrentTime_X509_Time(current)) {
            // Both ends belong to the validity period: with a not_after of 23:59:59 the
            // certificate still passes at that second and fails one second later. Without
            // authentic time this line is skipped and `valid` stays false.
            valid = current.cmp(not_before) >= 0 && current.cmp(not_after) <= 0;
        }
        // The outcome is logged before the times, because printing an unset current time throws
        // and would otherwise lose this line.
        m_logger.LogInfo() << name << " : " << (valid ? "SUCCESSFULLY" : "FAILED");
        // An unset current time (no authentic time) cannot be printed: that
        // ends here as an exception, and the check stays failed.
        const std::string current_text = current.readable_string();
        m_logger.LogInfo() << name << " target current_time: " << current_text;
        m_logger.LogInfo() << name << "_not_before: " << not_before.readable_string();
        m_logger.LogInfo() << name << " crt_not_after: " << not_after.readable_string();
        return valid;
    } catch (...) {
        m_logger.LogInfo() << name << " EXCEPTION";
        return false;
    }
}

// Locks once for the whole check and leaves the comparison to CheckX509CrtValidity_internal.
bool CCryptoLibraryWrapperBotan_new_NUVA::CheckX509CrtValidity(const Botan::X509_Certificate& certificate) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    return ConnectionReady("CheckX509CrtValidity") && CheckX509CrtValidity_internal(certificate);
}

// Checks the certificates one by one under a single lock and stops at the first that fails.
// Authentic time is fetched anew for each of them. With a ready connection an empty list gives
// true, since nothing in it can fail.
bool CCryptoLibraryWrapperBotan_new_NUVA::CheckX509CrtValidity(
    const std::vector<Botan::X509_Certificate>& certificates) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    if (!ConnectionReady("CheckX509CrtValidity")) {
        return false;
    }
    for (const auto& certificate : certificates) {
        if (!CheckX509CrtValidity_internal(certificate)) {
            return false;
        }
    }
    return true;
}

// Looks the certificate up in the token and then applies the same check. An empty label, a missing
// certificate, an expired one and an exception during the lookup all fall through to the common
// log line and false at the end.
bool CCryptoLibraryWrapperBotan_new_NUVA::CheckX509CrtValidity(const std::string& label) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "CheckX509CrtValidity";
    if (ConnectionReady(name) && !label.empty()) {
        try {
            const auto certificate = StoredCertificate(label);
            if (certificate && CheckX509CrtValidity_internal(*certificate)) {
                return true;
            }
        } catch (...) {
            m_logger.LogInfo() << name << " .. EXCEPTION";
        }
    }
    m_logger.LogInfo() << name << ".. FAILED - for label = " << label;
    return false;
}

// Reads the two limits of a stored certificate without judging them against the current time. Both
// outputs keep their values when the label is empty or no certificate is found.
bool CCryptoLibraryWrapperBotan_new_NUVA::GetX509TimeFromCertificateByLabel(Botan::X509_Time& not_before,
                                                                            Botan::X509_Time& not_after,
                                                                            const std::string& label) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "GetX509TimeFromCertificateByLabel";
    if (ConnectionReady(name) && !label.empty()) {
        try {
            if (const auto certificate = StoredCertificate(label)) {
                not_before = certificate->not_before();
                not_after = certificate->not_after();
                return true;
            }
        } catch (...) {
            m_logger.LogInfo() << name << " EXCEPTION for TEE obj with label = " << label;
        }
    }
    m_logger.LogInfo() << name << " FAILED - for label = " << label;
    return false;
}

// A certificate without a subject key identifier is a failure, not an empty success, so true
// guarantees a non-empty text in `out`.
bool CCryptoLibraryWrapperBotan_new_NUVA::GetX509Attribute_SubjectKeyIdentifier(const std::string& label,
                                                                                std::string& out) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "GetX509Attribute_SubjectKeyIdentifier";
    out.clear();
    if (ConnectionReady(name) && !label.empty()) {
        try {
            const auto certificate = StoredCertificate(label);
            if (certificate && !certificate->subject_key_id().empty()) {
                // The flag selects upper-case digits: the octets 0a bf become "0ABF", two
                // characters for each octet, leading zeros kept.
                out = Botan::hex_encode(certificate->subject_key_id(), true);
                return true;
            }
        } catch (...) {
            m_logger.LogInfo() << name << " EXCEPTION for obj with label = " << label;
        }
    }
    m_logger.LogInfo() << name << " FAILED - for label = " << label;
    return false;
}

// Both outputs are cleared first, then filled, and only afterwards measured against the limits. A
// certificate that is too large therefore leaves data in them although the result is false: the
// result alone tells whether they may be used.
bool CCryptoLibraryWrapperBotan_new_NUVA::GetX509CrtDataAndHashValue(const std::string& label,
                                                                     std::vector<std::uint8_t>& encoded,
                                                                     std::vector<std::uint8_t>& hash) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "GetX509CrtDataAndHashValue";
    encoded.clear();
    hash.clear();
    bool result = false;
    if (ConnectionReady(name) && !label.empty()) {
        try {
            if (const auto certificate = StoredCertificate(label)) {
                encoded = certificate->BER_encode();
                std::string fingerprint = certificate->fingerprint("SHA-1");
                // Botan writes the fingerprint as hexadecimal pairs with colons between them, and
                // hex_decode throws on a colon. For SHA-1 that is 59 characters; without the 19
                // colons 40 digits remain, which decode to 20 octets.
                fingerprint.erase(std::remove(fingerprint.begin(), fingerprint.end(), ':'), fingerprint.end());
                hash = Botan::hex_decode(fingerprint, true);
                result = !hash.empty() && hash.size() <= kMaxHash && !encoded.empty() &&
                         encoded.size() <= kMaxEncodedCertificate;
                if (result) {
                    m_logger.LogInfo() << name << " HASH for crt label = " << label
                                       << " - hash (just in the log in hex value) = " << Botan::hex_encode(hash);
                }
            }
        } catch (...) {
            m_logger.LogInfo() << name << " EXCEPTION on label = " << label;
            // Needed because the log line above runs after `result` has become true and may itself
            // throw.
            result = false;
        }
    }
    m_logger.LogInfo() << name << " - " << OutcomeText(result) << " for label = " << label;
    return result;
}

// The three texts are inputs as well as outputs: only those that arrive empty are read, so a
// caller passes a non-empty text to skip that item. A missing EMAID or common name is tolerated,
// while a missing serial number makes the call fail.
bool CCryptoLibraryWrapperBotan_new_NUVA::GetX509CrtData_byLabel(const std::string& label,
                                                                 std::vector<std::uint8_t>& encoded,
                                                                 std::string& emaid, std::string& subject_common_name,
                                                                 std::string& serial_number) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "GetX509CrtData_byLabel";
    bool result = false;
    if (ConnectionReady(name)) {
        // Cleared only once the connection is ready; without one, none of the outputs is touched.
        encoded.clear();
        try {
            // An empty label is turned into a null certificate, so it takes the same path to
            // failure as a label that is not in the store.
            const auto certificate = label.empty() ? nullptr : StoredCertificate(label);
            if (certificate) {
                encoded = certificate->BER_encode();
                m_logger.LogInfo() << name << " crtByteRawData.size() = " << encoded.size()
                                   << " for label = " << label;
                // The later steps all depend on this result, so an absent or oversized certificate
                // gets no texts, and `certificate` is not null wherever they use it.
                result = !encoded.empty() && encoded.size() <= kMaxEncodedCertificate;
            }
            if (result && emaid.empty()) {
                Botan::secure_vector<uint8_t> id;
                // The EMAID is kept in the CKA_ID attribute of the certificate object, not in the
                // certificate itself. The helper takes no lock, which allows the call while this
                // method holds m_mutex_operation.
                if (GetAttributeFromTEEObject(ObjectClass::Certificate, CKA_ID, label, id)) {
                    emaid.assign(id.begin(), id.end());
                    m_logger.LogInfo() << name << " label = " << label << " -> Contract EMAID = " << emaid;
                } else {
                    m_logger.LogInfo() << name << " -> Contract EMAID not retrieved!";
                }
            }
            if (result && subject_common_name.empty()) {
                // A subject may hold several common names. Each non-empty one is appended with a
                // three-character separator, and the last separator is cut off afterwards: "A" and
                // "B" give "A , B , " and then "A , B".
                for (const auto& value : certificate->subject_info("X520.CommonName")) {
                    if (!value.empty()) {
                        subject_common_name += value + " , ";
                    }
                }
                // Guards the erase: with no common name found the size is 0, and subtracting 3
                // would wrap around to a huge position.
                if (!subject_common_name.empty()) {
                    subject_common_name.erase(subject_common_name.size() - 3);
                }
            }
            if (result && serial_number.empty()) {
                const auto& serial = certificate->serial_number();
                if (serial.empty()) {
                    m_logger.LogInfo() << name << " -> Crt SerialNumber not retrieved!";
                    result = false;
                } else {
                    // Only the last four octets count, most significant first.
                    std::uint32_t value = 0;
                    for (auto octet = serial.size() > 4 ? serial.end() - 4 : serial.begin(); octet != serial.end();
                         ++octet) {
                        // Shifts the earlier octets up and adds the next one. The serial 01 02 03
                        // 04 05 starts at 02 and gives 0x02030405, written as "33752069"; the
                        // short serial 01 00 gives "256".
                        value = (value << 8) | *octet;
                    }
                    // The largest 32-bit value, 4294967295, takes ten digits and the terminator,
                    // so 16 characters are enough.
                    char text[16];
                    std::snprintf(text, sizeof text, "%u", value);
                    serial_number = text;
                    m_logger.LogInfo() << name << " -> Crt SerialNumber = " << serial_number;
                }
            }
        } catch (...) {
            m_logger.LogInfo() << name << " EXCEPTION on label = " << label;
            result = false;
        }
    }
    m_logger.LogInfo() << name << " - " << OutcomeText(result) << " on label = " << label;
    return result;
}

// The list is cleared before any check, so an unready connection or an empty input leaves it
// empty. The certificates are decoded but not validated here; that is a separate call.
bool CCryptoLibraryWrapperBotan_new_NUVA::ExtractPKCS7CertificateChain(
    const std::string& pkcs7, std::vector<Botan::X509_Certificate>& certificates) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "ExtractPKCS7CertificateChain";
    certificates.clear();
    if (!ConnectionReady(name) || pkcs7.empty()) {
        return false;
    }
    try {
        // The size is passed along, so the string is read as binary data and zero octets in it do
        // not end it.
        Botan::DataSource_Memory source(reinterpret_cast<const uint8_t*>(pkcs7.data()), pkcs7.size());
        certificates = Botan::PKCS7::X509_decode(source);
        m_logger.LogInfo() << name << " crt count = " << certificates.size();
        if (certificates.empty()) {
            return false;
        }
        // The first certificate must have a common name: at(0) throws when there is none, and the
        // call then returns false with the decoded list still in the output.
        const std::string common_name = certificates.front().subject_info("X520.CommonName").at(0);
        m_logger.LogInfo() << name << " veh crt name = " << common_name;
        return true;
    } catch (...) {
        m_logger.LogInfo() << name << " EXCEPTION";
        return false;
    }
}

// Reads one raw attribute of the object found by class and label. It takes no operation lock
// itself; GetX509CrtData_byLabel calls it with the lock held. An attribute that is present but
// empty counts as a failure.
bool CCryptoLibraryWrapperBotan_new_NUVA::GetAttributeFromTEEObject(ObjectClass&& object_class,
                                                                    CK_ATTRIBUTE_TYPE&& type,
                                                                    const std::string& label,
                                                                    Botan::secure_vector<uint8_t>& out) {
    const std::string name = "GetAttributeFromTEEObject";
    out.clear();
    bool result = false;
    if (ConnectionReady(name) && !label.empty()) {
        try {
            const auto handles = FindByLabelText(object_class, label);
            if (!handles.empty()) {
                // When several objects share the label, the first handle of the search decides. A
                // refusal by the token arrives as an exception and is logged with its text.
                out = Botan::PKCS11::Object(*m_tee_connection->m_session, handles.front()).get_attribute_value(type);
                result = !out.empty();
            }
        } catch (const std::exception& e) {
            m_logger.LogInfo() << name << " specific EXCEPTION for labels: " << label << " -> " << e.what();
        } catch (...) {
            m_logger.LogInfo() << name << " EXCEPTION for TEE obj with label = " << label;
        }
    }
    m_logger.LogInfo() << name << " obj label = " << label << (result ? " - SUCCESSFULLY!" : " - FAILED");
    return result;
}

// The result does not follow the usual std::tm convention: the month runs from 1 to 12 and the
// year is complete. Undo both before passing it to functions such as mktime or strftime.
std::tm CCryptoLibraryWrapperBotan_new_NUVA::ConvertTimePointToTime(
    const std::chrono::system_clock::time_point& time_point, pnc_time_conversion::TIME_CONVERSION_TYPE&& kind) const {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(time_point.time_since_epoch());
    // Integer division drops the fraction towards zero: 1.9 seconds after the epoch becomes 1.
    const std::time_t seconds = static_cast<std::time_t>(nanoseconds.count() / 1000000000);
    std::tm broken_down{};
    // The reentrant forms: several threads convert at the same time.
    const bool converted = kind == pnc_time_conversion::E_TIME_UTC ? ::gmtime_r(&seconds, &broken_down) != nullptr
                                                                   : ::localtime_r(&seconds, &broken_down) != nullptr;
    // The fallback already has the month from 1 and the full year, so it must leave before the two
    // corrections below.
    if (!converted) {
        return FallbackBrokenDownTime();
    }
    // For March 2024 the library gives month 2 and year 124; these two lines make them 3 and 2024.
    broken_down.tm_mon += 1;
    broken_down.tm_year += 1900;
    return broken_down;
}

// Reads the text as one large hexadecimal number and returns its octets, most significant first.
// Leading zero octets are lost on the way: "00ff" gives the single octet FF, and "abc" gives 0A
// BC. There is no catch here, so a character that is not a hexadecimal digit throws to the caller.
Botan::secure_vector<uint8_t> CCryptoLibraryWrapperBotan_new_NUVA::hexStringToBytes(const std::string& text) {
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The added prefix makes BigInt read hexadecimal; without it the digits would be taken as
    // decimal. The locked form returns the octets in memory that is wiped when released.
    return Botan::BigInt::encode_locked(Botan::BigInt("0x" + upper));
}

}  // namespace pnc::pnc_common
