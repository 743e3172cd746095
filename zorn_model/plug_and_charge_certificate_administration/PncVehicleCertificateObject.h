/*
 * Gives typed access to the vehicle certificate element: its state, its id, its validity dates and
 * two references, one for the certificate and one for the signing request. Values pass through the
 * base's helpers under fixed field names, and the class has no members of its own. The properties
 * are independent here: setting one does not touch another, so the caller keeps state, references
 * and dates consistent.
 */
#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedElement.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The vehicle certificate and its state during its installation.
class PncVehicleCertificateObject : public DescribedElement {
public:
    PncVehicleCertificateObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name);

    // An empty URI becomes the resource path, "/" and the Uuid's text.
    static std::shared_ptr<PncVehicleCertificateObject> Make(const std::string& name, const ara::rest::Uuid& uuid,
                                                             const ara::rest::Uri& uri);

    bool SetVehicleCertificateRef(const std::shared_ptr<zorn::BaseXObject>& referenced) {
        return SetReference("vehicleCertificateRef", referenced);
    }
    // Text of the property, not the certificate element; the pointer given to the setter is not
    // kept by this class.
    std::string GetVehicleCertificateRef() const { return GetProperty("vehicleCertificateRef"); }
    void RemoveVehicleCertificateRef() { RemoveProperty("vehicleCertificateRef"); }
    bool SetVehicleCertificateId(const std::string& value) { return SetText("vehicleCertificateId", value); }
    std::string GetVehicleCertificateId() const { return GetProperty("vehicleCertificateId"); }
    void RemoveVehicleCertificateId() { RemoveProperty("vehicleCertificateId"); }
    // Only stores the state. The order of the states during an installation is not checked here,
    // so whoever drives the installation must keep it.
    bool SetPncVehicleCertificateState(const std::string& value) {
        return SetEnumerated("pncVehicleCertificateState", value);
    }
    std::string GetPncVehicleCertificateState() const { return GetProperty("pncVehicleCertificateState"); }
    void RemovePncVehicleCertificateState() { RemoveProperty("pncVehicleCertificateState"); }
    // Separate from vehicleCertificateRef, so both references can be set at the same time;
    // replacing one leaves the other as it was.
    bool SetVehicleCertificateSigningRequestRef(const std::shared_ptr<zorn::BaseXObject>& referenced) {
        return SetReference("vehicleCertificateSigningRequestRef", referenced);
    }
    std::string GetVehicleCertificateSigningRequestRef() const {
        return GetProperty("vehicleCertificateSigningRequestRef");
    }
    void RemoveVehicleCertificateSigningRequestRef() { RemoveProperty("vehicleCertificateSigningRequestRef"); }
    // Takes a DateTime, while the getter gives text, so reading the date back as a DateTime needs
    // parsing. Start and expiration are not compared with each other here.
    bool SetStartDate(const zorn::format::DateTime& value) { return SetDateTime("startDate", value); }
    std::string GetStartDate() const { return GetProperty("startDate"); }
    void RemoveStartDate() { RemoveProperty("startDate"); }
    bool SetExpirationDate(const zorn::format::DateTime& value) { return SetDateTime("expirationDate", value); }
    std::string GetExpirationDate() const { return GetProperty("expirationDate"); }
    void RemoveExpirationDate() { RemoveProperty("expirationDate"); }
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
