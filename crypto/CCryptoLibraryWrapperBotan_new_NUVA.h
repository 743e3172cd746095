#pragma once

#include <cstdint>
#include <forward_list>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <botan/secmem.h>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "platform/log/Logger.h"
#include "platform/pkcs11/Module.h"
#include "platform/pkcs11/ObjectClass.h"
#include "platform/pkcs11/PKCS11_Certificate_Store.h"
#include "platform/pkcs11/Session.h"
#include "platform/pkcs11/Slot.h"

namespace pnc::pnc_common {

// The crypto wrapper over the PKCS#11 token. One instance per process.
//
// Locks: every interface operation holds m_mutex_operation for its whole run
// (the key form of SignatureValidation excepted); m_mutex_connection guards
// the connection, the connected flag and the user count. Order: operation
// lock before connection lock. Internal functions never take the operation
// lock: their caller holds it, and the lock is not recursive.
class CCryptoLibraryWrapperBotan_new_NUVA : public CCryptoLibraryWrapperBotan_new_NUVA_Intf {
public:
    // One logged-in connection to the token: module, slot, read-write
    // session and the certificate store over it. Members are released in
    // reverse order, so the session closes before the module is finalised.
    class TEEConnection {
    public:
        // Any failure is caught and leaves m_ok false with what was built
        // so far.
        explicit TEEConnection(bool login);
        TEEConnection(const TEEConnection&) = delete;
        TEEConnection& operator=(const TEEConnection&) = delete;

        bool m_ok = true;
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

    bool CheckIfCertificatePresentInStore_ByLabel(const std::string& label) const override;
    bool CheckIfPrivateKeyPresentInStore_ByLabel(const std::string& label) const override;
    bool CheckIfPublicKeyPresentInStore_ByLabel(const std::string& label) const override;

    bool RemovePrivateKeyFromStore(const std::string& label) override;
    bool RemovePublicKeyFromStore(const std::string& label) override;
    bool RemoveCrtX509FromStore(const std::string& label) override;
    bool RemoveListOfPrivateKeyFromStore_ByLabel(const std::forward_list<std::string>& labels) override;
    bool RemoveListOfPublicKeyFromStore_ByLabel(const std::forward_list<std::string>& labels) override;
    bool RemoveListOfCrtX509FromStore_ByLabel(const std::forward_list<std::string>& labels) override;

    void GetVehicleElementsLabelsSuffixIdx(std::string& crt, std::string& priv_key, std::string& temp_crt,
                                           std::string& temp_priv_key, std::string& temp_pub_key) override;

    bool GetLablesForAllInstalledObjects(std::forward_list<std::string>& certificates,
                                         std::forward_list<std::string>& private_keys,
                                         std::forward_list<std::string>& public_keys) override;
    bool RemoveAllInstalledObjectsExceptORTA() override;
    void TEE_RemoveReportAllInstalledObjects(bool&& remove) override;
    bool RemoveListOfCrtX509FromStore_ByObjType(const std::forward_list<std::string>& labels) override;
    bool RemoveListOfPublicKeyFromStore_ByObjType(const std::forward_list<std::string>& labels) override;
    bool RemoveListOfPrivateKeyFromStore_ByObjType(const std::forward_list<std::string>& labels) override;
    void Test() override;
    void DumpTotalNrOfObjectsByType() override;

private:
    using ObjectClass = Botan::PKCS11::ObjectClass;

    // Connection (the work of Connect_tee and Disconnect_tee under the
    // connection lock).
    bool Build_tee_connection() const;
    void Destroy_tee_connection();
    bool IsConnectionReady(const std::string& operation) const;

    // Labels.
    bool CheckIfElementPresentInStore_ByLabel(const std::string& label, ObjectClass object_class) const;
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
    std::vector<unsigned long> FindByLabel(ObjectClass object_class, const std::vector<uint8_t>& label_value) const;
    std::string LabelTextOf(unsigned long handle) const;
    static const char* ObjectClassName(ObjectClass object_class);

    // Inventory and removal.
    bool TEE_RemoveObject_ByLabel(ObjectClass object_class, const std::string& label);
    bool RemoveObjectByLabel(const std::string& operation, ObjectClass object_class, const std::string& label);
    bool RemoveListByLabel(const std::string& operation, const std::string& list_text, ObjectClass object_class,
                           const std::forward_list<std::string>& labels);
    bool TEE_RemoveObject_ByObjType(ObjectClass object_class, const std::forward_list<std::string>& labels,
                                    const std::string& type_name);
    bool RemoveListByObjType(const std::string& operation, ObjectClass object_class,
                             const std::forward_list<std::string>& labels, const std::string& type_name);
    bool GetLablesForAllInstalledObjects(ObjectClass object_class, std::forward_list<std::string>& labels);
    bool RemoveAllInstalledObjectsExceptORTA(ObjectClass object_class, const std::string& type_name);
    bool TEE_RemoveReportInstalledObjectsType(bool remove, ObjectClass object_class, const std::string& type_name);
    void TEE_RemoveReportAllInstalledObjects_int(bool remove);
    bool DumpTotalNrOfObjectsByType(ObjectClass object_class, const std::string& type_name);

    std::function<bool(const std::string&)> ConnectionReady;
    mutable std::unique_ptr<TEEConnection> m_tee_connection;
    mutable bool m_tee_connected = false;
    ara::log::Logger& m_logger;
    mutable std::mutex m_mutex_operation;
    mutable std::mutex m_mutex_connection;
    mutable std::uint16_t m_connection_users = 0;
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
