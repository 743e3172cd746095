#pragma once

#include <cstdint>
#include <forward_list>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <botan/asn1_obj.h>
#include <botan/key_constraint.h>
#include <botan/pkix_types.h>
#include <botan/secmem.h>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/CheckedPublicKeys.h"
#include "crypto/TokenConnectionFailure.h"
#include "crypto/TokenObjectCache.h"
#include "crypto/TokenPin.h"
#include "platform/log/Logger.h"
#include "platform/pkcs11/Module.h"
#include "platform/pkcs11/PKCS11_ECDSA_PrivateKey.h"
#include "platform/pkcs11/ObjectClass.h"
#include "platform/pkcs11/PKCS11_Certificate_Store.h"
#include "platform/pkcs11/Session.h"
#include "platform/pkcs11/Slot.h"

namespace pnc::pnc_common {

// The crypto wrapper over the PKCS#11 token. One instance per process.
//
// Locks: every interface operation holds m_mutex_operation for its whole run
// (the key form of SignatureValidation excepted); it also guards the cache of
// token objects. m_mutex_connection guards the connection, the connected flag
// and the user count. Order: operation lock before connection lock. Internal
// functions never take the operation lock: their caller holds it, and the
// lock is not recursive.
class CCryptoLibraryWrapperBotan_new_NUVA : public CCryptoLibraryWrapperBotan_new_NUVA_Intf {
public:
    // One logged-in connection to the token: module, slot, read-write
    // session and the certificate store over it. Members are released in
    // reverse order, so the session closes before the module is finalised.
    class TEEConnection {
    public:
        // Logs in with `pin`. Any failure is caught and leaves m_ok false
        // with what was built so far.
        explicit TEEConnection(TokenPin& pin);
        TEEConnection(const TEEConnection&) = delete;
        TEEConnection& operator=(const TEEConnection&) = delete;

        bool m_ok = true;
        // Why m_ok is false.
        TokenConnectionFailure m_failure;
        std::vector<unsigned long> m_slots;
        std::unique_ptr<Botan::PKCS11::Module> m_module;
        std::unique_ptr<Botan::PKCS11::Slot> m_slot;
        std::unique_ptr<Botan::PKCS11::Session> m_session;
        std::unique_ptr<Botan::PKCS11::PKCS11_Certificate_Store> m_certificate_store;
    };

    CCryptoLibraryWrapperBotan_new_NUVA();
    ~CCryptoLibraryWrapperBotan_new_NUVA() override;
    CCryptoLibraryWrapperBotan_new_NUVA(const CCryptoLibraryWrapperBotan_new_NUVA&) = delete;
    CCryptoLibraryWrapperBotan_new_NUVA& operator=(const CCryptoLibraryWrapperBotan_new_NUVA&) = delete;

    bool Connect_tee() const override;
    void Disconnect_tee() override;
    bool ReadTokenAgain() override;

    bool CheckIfCertificatePresentInStore_ByLabel(const std::string& label) const override;
    bool CheckIfPrivateKeyPresentInStore_ByLabel(const std::string& label) const override;
    bool CheckIfPublicKeyPresentInStore_ByLabel(const std::string& label) const override;
    std::optional<bool> CertificatePresence(const std::string& label) const override;
    std::optional<bool> PrivateKeyPresence(const std::string& label) const override;
    std::optional<bool> PublicKeyPresence(const std::string& label) const override;

    bool CheckCrtX509PathValidation(const std::string& root_label,
                                    const std::vector<Botan::X509_Certificate>& chain) override;
    bool CheckX509CrtValidity(const std::string& label) override;
    bool CheckX509CrtValidity(const Botan::X509_Certificate& certificate) const override;
    bool CheckX509CrtValidity(const std::vector<Botan::X509_Certificate>& certificates) const override;
    bool GetX509CrtDataAndHashValue(const std::string& label, std::vector<std::uint8_t>& encoded,
                                    std::vector<std::uint8_t>& hash) override;

    bool RemovePrivateKeyFromStore(const std::string& label) override;
    bool RemovePublicKeyFromStore(const std::string& label) override;
    bool RemoveCrtX509FromStore(const std::string& label) override;
    bool RemoveListOfPrivateKeyFromStore_ByLabel(const std::forward_list<std::string>& labels) override;
    bool RemoveListOfPublicKeyFromStore_ByLabel(const std::forward_list<std::string>& labels) override;
    bool RemoveListOfCrtX509FromStore_ByLabel(const std::forward_list<std::string>& labels) override;
    bool RelabelPrivateKeyInStore(const std::string& label, const std::string& new_label) override;
    bool RelabelCrtX509InStore(const std::string& label, const std::string& new_label) override;

    bool SignData(std::vector<std::uint8_t>& data, const std::string& private_key_label,
                  bool&& with_hashing) const override;
    bool GetX509CrtData_byLabel(const std::string& label, std::vector<std::uint8_t>& encoded, std::string& emaid,
                                std::string& subject_common_name, std::string& serial_number) override;
    bool BuildX509CrtFromDataSource(const std::forward_list<std::vector<std::uint8_t>>& encoded,
                                    std::vector<Botan::X509_Certificate>& certificates) const override;
    bool SignatureValidation(const std::vector<std::uint8_t>& encoded_certificate,
                             const std::vector<std::uint8_t>& message, const std::vector<std::uint8_t>& signature,
                             bool&& with_hashing) const override;
    bool SignatureValidation(const Botan::X509_Certificate& certificate, const std::vector<std::uint8_t>& message,
                             const std::vector<std::uint8_t>& signature, bool&& with_hashing) const override;
    bool SignatureValidation(const Botan::Public_Key& key, const std::vector<std::uint8_t>& message,
                             const std::vector<std::uint8_t>& signature, CRYPTO_HASH_ALGORITHM&& padding,
                             Botan::Signature_Format&& format) const override;
    bool InstallCARootCertififcates(const std::vector<Botan::X509_Certificate>& certificates,
                                    const std::forward_list<std::string>& labels) override;

    void GetVehicleElementsLabelsSuffixIdx(std::string& crt, std::string& priv_key, std::string& temp_crt,
                                           std::string& temp_priv_key, std::string& temp_pub_key) override;

    bool CreateNewPKeyPair(const std::string& private_key_label, const std::string& public_key_label) override;
    bool CreateVehicleCSR(const CsrOptions& options, const std::string& private_key_label,
                          const std::string& public_key_label, std::vector<std::uint8_t>& request) override;
    bool ExtractPKCS7CertificateChain(const std::string& pkcs7,
                                      std::vector<Botan::X509_Certificate>& certificates) override;
    bool AddNewCrtX509ToStore(const Botan::X509_Certificate& certificate, const std::string& label,
                              const std::string& emaid) override;
    bool DeriveSessionDiffieHellmanKey(const std::string& private_key_label,
                                       const std::vector<std::uint8_t>& peer_public_key,
                                       unsigned long& key_handle) override;
    Unwrapping UnwrapPrivateKey(const std::vector<std::uint8_t>& encrypted_key, const std::string& new_label,
                                const unsigned long& key_handle) override;
    bool ComparePublicKeys(const Botan::X509_Certificate& certificate, const std::string& private_key_label,
                           bool&& compare_fingerprints) override;
    bool VerifyPublicContractKey(const Botan::X509_Certificate& certificate,
                                 const std::string& private_key_label) override;
    bool GetX509TimeFromCertificateByLabel(Botan::X509_Time& not_before, Botan::X509_Time& not_after,
                                           const std::string& label) override;
    std::tm ConvertTimePointToTime(const std::chrono::system_clock::time_point& time_point,
                                   pnc_time_conversion::TIME_CONVERSION_TYPE&& kind) const override;
    bool GetEnvironmentTypeFromX509(const std::vector<std::uint8_t>& encoded_certificate,
                                    bool& public_environment) const override;
    bool GetX509Attribute_SubjectKeyIdentifier(const std::string& label, std::string& out) const override;
    bool ValidateFragmentsWithDigest(const FragmentData_& fragment) const override;

    bool GetLablesForAllInstalledObjects(std::forward_list<std::string>& certificates,
                                         std::forward_list<std::string>& private_keys,
                                         std::forward_list<std::string>& public_keys) override;
    bool RemoveAllInstalledObjectsExceptORTA() override;
    std::size_t RemoveObjectsWithoutLabel() override;
    void TEE_RemoveReportAllInstalledObjects(bool&& remove) override;
    bool RemoveListOfCrtX509FromStore_ByObjType(const std::forward_list<std::string>& labels) override;
    bool RemoveListOfPublicKeyFromStore_ByObjType(const std::forward_list<std::string>& labels) override;
    bool RemoveListOfPrivateKeyFromStore_ByObjType(const std::forward_list<std::string>& labels) override;
    void Test() override;
    void DumpTotalNrOfObjectsByType() override;

    // The value of a hexadecimal text as a minimal big-endian number (leading
    // zero octets are lost; zero gives no octets).
    static Botan::secure_vector<uint8_t> hexStringToBytes(const std::string& text);

private:
    using ObjectClass = Botan::PKCS11::ObjectClass;

    // Connection (the work of Connect_tee and Disconnect_tee under the
    // connection lock).
    bool Build_tee_connection() const;
    void Destroy_tee_connection();
    // The work of ReadTokenAgain, for operations that hold the operation lock
    // and met a write the token reported failed; every handle of the old
    // connection is gone after it.
    bool RebuildConnection() const;
    // Replaces the connection with a new one and reports how it went. Called
    // under the connection lock.
    void OpenNewConnection() const;
    // A failure that a setting mends is one error line naming the setting,
    // logged again only when its cause changes; a refused PIN also stops
    // every further login. Called under the connection lock.
    void ReportConnectionOutcome(const TEEConnection& connection) const;
    bool IsConnectionReady(const std::string& operation) const;

    // Labels. Presence takes the operation lock and needs the connection;
    // nothing when the token cannot be searched.
    std::optional<bool> Presence(const std::string& operation, const std::string& label,
                                 ObjectClass object_class) const;
    std::optional<bool> CheckIfElementPresentInStore_ByLabel(const std::string& label, ObjectClass object_class) const;
    bool ParseLabelAttributeFromSVtoString(const Botan::secure_vector<uint8_t>& value, std::string& text) const;
    void AppendVehLabelSuffixIdx(const std::string& current_digit, const std::string& temporary_digit);
    bool SetVehicleElementsLabelsSuffixIdx_Step1();
    bool SetVehicleElementsLabelsSuffixIdx_Step2();
    bool SetVehicleElementsLabelsSuffixIdx_Step3();
    bool SetVehicleElementsLabelsSuffixIdx_Step4();
    bool ProbeVehicleLabel(const std::string& label, ObjectClass object_class, const std::string& current_digit,
                           const std::string& temporary_digit);

    // Searches of the open session, at most 100 handles each. A search by
    // class alone never yields the initial trust anchor's objects.
    std::vector<unsigned long> FindByClass(ObjectClass object_class) const;
    // Every object of the session, whatever its class (the initial trust
    // anchor's excepted).
    std::vector<unsigned long> FindAll() const;
    std::vector<unsigned long> FindByLabel(ObjectClass object_class, const std::vector<uint8_t>& label_value) const;
    // Nothing, without a token call, for a label text that does not convert.
    std::vector<unsigned long> FindByLabelText(ObjectClass object_class, const std::string& label) const;
    // Every create, destroy and relabel of a token object calls this first.
    void TokenObjectsChanging() const;
    std::string LabelTextOf(unsigned long handle) const;
    static const char* ObjectClassName(ObjectClass object_class);
    // How a check, validation or signing ended, as the log lines say it.
    static const char* OutcomeText(bool ok);

    // Certificate data, time and validity.
    bool CheckX509CrtValidity_internal(const Botan::X509_Certificate& certificate) const;
    // Authentic time, in UTC, from the common info dispatcher.
    bool GetCurrentTime_X509_Time(Botan::X509_Time& current) const;
    bool GetAttributeFromTEEObject(ObjectClass&& object_class, CK_ATTRIBUTE_TYPE&& type, const std::string& label,
                                   Botan::secure_vector<uint8_t>& out);
    std::shared_ptr<const Botan::X509_Certificate> StoredCertificate(const std::string& label) const;

    // Path validation and certificate installation.
    bool AddNewCrtX509ToStore_int(const Botan::X509_Certificate& certificate, const std::string& label,
                                  const std::string& emaid);

    // Signing and verification.
    bool SignData(std::vector<std::uint8_t>& data, const std::string& private_key_label,
                  CRYPTO_HASH_ALGORITHM&& padding, Botan::Signature_Format&& format) const;
    // With `rethrow_invalid_handle`, a key handle the token calls invalid is
    // thrown (PKCS11_ReturnError) instead of failing the signature.
    bool SignData(std::vector<std::uint8_t>& data, const Botan::PKCS11::PKCS11_ECDSA_PrivateKey& key,
                  CRYPTO_HASH_ALGORITHM&& padding, Botan::Signature_Format&& format,
                  bool rethrow_invalid_handle = false) const;
    bool SignatureValidation(const Botan::Public_Key& key, const std::vector<std::uint8_t>& message,
                             const std::vector<std::uint8_t>& signature, bool&& with_hashing) const;
    bool CryptHashAlgoString(const CRYPTO_HASH_ALGORITHM& padding, std::string& output) const;

    // Vehicle CSR.
    bool CreateVehicleCSRPart_BuildCSROptionsAttributes(const CsrOptions& options, Botan::X509_DN& subject,
                                                        bool& key_usage_set, Botan::Key_Constraints& constraints);

    // Inventory and removal.
    // Destroys the objects in turn, counting them; false at the first the
    // token reports failed.
    bool DestroyEach(const std::vector<unsigned long>& handles, std::size_t& destroyed) const;
    // After a removal the token reported failed, which it may have made, or
    // whose object it hides until it reads its files again: true when the
    // token, read again, yields nothing to the search.
    bool NoneLeftOnceReadAgain(const std::function<std::vector<unsigned long>()>& search) const;
    bool TEE_RemoveObject_ByLabel(ObjectClass object_class, const std::string& label);
    bool RemoveObjectByLabel(const std::string& operation, ObjectClass object_class, const std::string& label);
    bool RemoveListByLabel(const std::string& operation, const std::string& list_text, ObjectClass object_class,
                           const std::forward_list<std::string>& labels);
    bool RelabelObject(const std::string& operation, ObjectClass object_class, const std::string& label,
                       const std::string& new_label);
    bool TEE_RemoveObject_ByObjType(ObjectClass object_class, const std::forward_list<std::string>& labels,
                                    const std::string& type_name);
    bool RemoveListByObjType(const std::string& operation, ObjectClass object_class,
                             const std::forward_list<std::string>& labels, const std::string& type_name);
    bool GetLablesForAllInstalledObjects(ObjectClass object_class, std::forward_list<std::string>& labels);
    bool RemoveAllInstalledObjectsExceptORTA(ObjectClass object_class);
    bool TEE_RemoveReportInstalledObjectsType(bool remove, ObjectClass object_class);
    void TEE_RemoveReportAllInstalledObjects_int(bool remove);
    bool DumpTotalNrOfObjectsByType(ObjectClass object_class);

    std::function<bool(const std::string&)> ConnectionReady;
    mutable std::unique_ptr<TEEConnection> m_tee_connection;
    mutable TokenObjectCache m_token_objects;
    mutable CheckedPublicKeys m_checked_public_keys;
    mutable bool m_tee_connected = false;
    ara::log::Logger& m_logger;
    mutable std::mutex m_mutex_operation;
    mutable std::mutex m_mutex_connection;
    mutable std::uint16_t m_connection_users = 0;
    // Connects refused at the full count whose disconnects have not come yet.
    mutable std::size_t m_refused_connects = 0;
    // The token refused the PIN: no connection is built again.
    mutable bool m_pin_refused = false;
    // Read at the first login, kept for every later one. Guarded by the
    // connection lock.
    mutable TokenPin m_pin;
    // The error line last logged for a failed connection; empty after a connection was built.
    mutable std::string m_reported_failure;
    std::string m_oid_domain_component;
    std::string m_label_suffix_0;
    std::string m_label_suffix_1;
    std::string m_label_veh_crt;
    std::string m_label_veh_priv_key;
    std::string m_label_veh_temp_crt;
    std::string m_label_veh_temp_priv_key;
    std::string m_label_veh_temp_pub_key;
};

}  // namespace pnc::pnc_common
