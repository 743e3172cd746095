#pragma once

#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "zorn_manager/CertificatesResourceInterface.h"
#include "zorn_manager/ReportingStateFollowUps.h"
#include "zorn_manager/ZornMngrIntf_UNKN.h"
#include "zorn_model/ZornServer.h"

namespace pnc::pnc_service::ucr {

// The reported certificates as elements of unknownRootCaCertificates, with
// their bytes in "cdn" and their records in the key-value store.
//
// No lock of its own: the list changes only through add and remove, which the
// reporter calls under its mutex. The server must outlive it (the zorn manager
// owns both and releases its handlers first). The manager is held weakly, as
// by every handler: the manager holds this object through its handler.
class CertificatesResource : public CertificatesResourceInterface {
public:
    CertificatesResource(ZornServer& server, std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> manager,
                         ara::log::Logger& logger);
    // Stops the update threads before the certificates go.
    ~CertificatesResource() override;
    CertificatesResource(const CertificatesResource&) = delete;
    CertificatesResource& operator=(const CertificatesResource&) = delete;

    void delete_from_cdn(const std::string& uri) override;
    CertificateInterface& add() override;
    void remove(const CertificateInterface& certificate) override;
    std::string add_to_cdn(const std::string& bytes) override;
    Certificates& get_certificates() override;
    void set_state_change_callback(TransitionCheck check, StateChange stateChange) override;
    std::string get_switch_control_value(const std::string& name) override;
    std::int64_t get_timestamp() const override;
    bool save_crt_to_persistency(const std::string& key, const PersistencyCertificate& record) override;
    bool read_crt_from_persistency(const std::string& key, PersistencyCertificate& record) override;
    void remove_crt_from_persistency(const std::string& key) const override;
    void stop_update_threads() override;

private:
    ZornServer& m_server;
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> m_manager;
    Certificates m_certificates;
    std::shared_ptr<ReportingStateFollowUps> m_follow_ups;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::ucr
