#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zorn_manager/CertificateInterface.h"
#include "zorn_manager/PersistencyCertificate.h"

namespace pnc::pnc_service::ucr {

// The list of reported certificates and the reporter's only door to the main
// zorn server, the certificate store "cdn" and the key-value store.
class CertificatesResourceInterface {
public:
    using TransitionCheck = std::function<bool(const std::string& from, const std::string& to)>;
    using StateChange = std::function<void(const std::string& id)>;
    using Certificates = std::vector<std::unique_ptr<CertificateInterface>>;

    virtual ~CertificatesResourceInterface() = default;

    // Deletes the "cdn" object at the URI; an unknown URI changes nothing.
    virtual void delete_from_cdn(const std::string& uri) = 0;
    // A new certificate with a new published element, appended to the list.
    virtual CertificateInterface& add() = 0;
    // Its element leaves the server and the certificate is destroyed.
    virtual void remove(const CertificateInterface& certificate) = 0;
    // The "cdn" reference of the stored bytes; empty when the store failed.
    virtual std::string add_to_cdn(const std::string& bytes) = 0;
    // In the order the certificates were added.
    virtual Certificates& get_certificates() = 0;
    // Every client update of an element's reportingState passes `check`
    // (refused: 403); an accepted one is followed by `stateChange` with the
    // element's id text, on a thread of its own. An empty `stateChange`
    // installs nothing.
    virtual void set_state_change_callback(TransitionCheck check, StateChange stateChange) = 0;
    // The "switchValue" of the first switch control of that name; empty
    // without one.
    virtual std::string get_switch_control_value(const std::string& name) = 0;
    // Seconds since 1970.
    virtual std::int64_t get_timestamp() const = 0;
    // False when the record was not written.
    virtual bool save_crt_to_persistency(const std::string& key, const PersistencyCertificate& record) = 0;
    // False, record untouched, when nothing is stored under the key. Throws
    // (std::exception) for a stored value that does not decode.
    virtual bool read_crt_from_persistency(const std::string& key, PersistencyCertificate& record) = 0;
    virtual void remove_crt_from_persistency(const std::string& key) const = 0;
    // Follows no further client update and waits for the follow-ups that run.
    virtual void stop_update_threads() = 0;
};

}  // namespace pnc::pnc_service::ucr
