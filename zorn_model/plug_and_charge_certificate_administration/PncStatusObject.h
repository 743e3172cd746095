/*
 * Declares the status element: plain properties for versions, hardware type and supported numbers,
 * plus three references to switch elements. The plain ones go straight to the base's helpers under
 * a fixed field name. The references are also kept as pointers, because the base's getters give
 * only text and ToOGM needs the switches themselves. A change to a referenced switch therefore
 * shows in the next graph without setting the reference again.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "zorn_model/described/DescribedElement.h"
#include "zorn_model/plug_and_charge_certificate_administration/SwitchControlObject.h"
#include "zorn_model/plug_and_charge_certificate_administration/SwitchIndicationObject.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The one status element of the service.
// Its object graph embeds the referenced switch elements as they are now.
class PncStatusObject : public DescribedElement {
public:
    // Takes the URI first and the Uuid second, while Make takes the name, the Uuid and then the
    // URI.
    PncStatusObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name);

    // An empty URI becomes the resource path, "/" and the Uuid's text.
    static std::shared_ptr<PncStatusObject> Make(const std::string& name, const ara::rest::Uuid& uuid,
                                                 const ara::rest::Uri& uri);

    // Plain text for the helper; a conversion from the certificate's binary identifier has to be
    // done by the caller.
    bool SetOemRootCertificateSubjectKeyIdentifier(const std::string& value) {
        return SetText("oemRootCertificateSubjectKeyIdentifier", value);
    }
    std::string GetOemRootCertificateSubjectKeyIdentifier() const {
        return GetProperty("oemRootCertificateSubjectKeyIdentifier");
    }
    void RemoveOemRootCertificateSubjectKeyIdentifier() { RemoveProperty("oemRootCertificateSubjectKeyIdentifier"); }
    // Keeps the reference too, for ToOGM.
    bool SetRootCertificateReportUnknownState(const std::shared_ptr<SwitchControlObject>& referenced);
    // Gives the property's text. The switch itself is reachable only through the private member.
    std::string GetRootCertificateReportUnknownState() const {
        return GetProperty("rootCertificateReportUnknownState");
    }
    // Removes the property but leaves the stored pointer. ToOGM embeds a switch only where the
    // base's graph has the field, so the pointer alone does not bring it back.
    void RemoveRootCertificateReportUnknownState() { RemoveProperty("rootCertificateReportUnknownState"); }
    // Minor and major version are two separate properties with no common setter, so a reader can
    // see one updated before the other.
    bool SetSoftwareVersionMinor(std::int64_t value) { return SetInteger("softwareVersionMinor", value); }
    // Integers are read back as text, as the other properties are; a caller that calculates with
    // the value must parse it.
    std::string GetSoftwareVersionMinor() const { return GetProperty("softwareVersionMinor"); }
    void RemoveSoftwareVersionMinor() { RemoveProperty("softwareVersionMinor"); }
    // A signed 64-bit value is passed on as it is; this class does no range check, so a negative
    // number reaches the helper.
    bool SetNumberSupportedV2gRoots(std::int64_t value) { return SetInteger("numberSupportedV2gRoots", value); }
    std::string GetNumberSupportedV2gRoots() const { return GetProperty("numberSupportedV2gRoots"); }
    void RemoveNumberSupportedV2gRoots() { RemoveProperty("numberSupportedV2gRoots"); }
    // Enumerated, unlike the identifier above, so the value belongs to a set and is not free text.
    bool SetHardwareType(const std::string& value) { return SetEnumerated("hardwareType", value); }
    std::string GetHardwareType() const { return GetProperty("hardwareType"); }
    void RemoveHardwareType() { RemoveProperty("hardwareType"); }
    // Keeps the reference too, for ToOGM.
    bool SetActivationState(const std::shared_ptr<SwitchControlObject>& referenced);
    std::string GetActivationState() const { return GetProperty("activationState"); }
    // As with the other switch references, the member stays set and keeps the switch alive until
    // the setter replaces it or this element is destroyed.
    void RemoveActivationState() { RemoveProperty("activationState"); }
    bool SetNumberSupportedContractChains(std::int64_t value) {
        return SetInteger("numberSupportedContractChains", value);
    }
    std::string GetNumberSupportedContractChains() const { return GetProperty("numberSupportedContractChains"); }
    void RemoveNumberSupportedContractChains() { RemoveProperty("numberSupportedContractChains"); }
    bool SetNumberSupportedPeRootCertificates(std::int64_t value) {
        return SetInteger("numberSupportedPeRootCertificates", value);
    }
    std::string GetNumberSupportedPeRootCertificates() const {
        return GetProperty("numberSupportedPeRootCertificates");
    }
    void RemoveNumberSupportedPeRootCertificates() { RemoveProperty("numberSupportedPeRootCertificates"); }
    // Keeps the reference too, for ToOGM.
    bool SetAvailabilityState(const std::shared_ptr<SwitchIndicationObject>& referenced);
    std::string GetAvailabilityState() const { return GetProperty("availabilityState"); }
    void RemoveAvailabilityState() { RemoveProperty("availabilityState"); }
    bool SetSoftwareVersionMajor(std::int64_t value) { return SetInteger("softwareVersionMajor", value); }
    std::string GetSoftwareVersionMajor() const { return GetProperty("softwareVersionMajor"); }
    void RemoveSoftwareVersionMajor() { RemoveProperty("softwareVersionMajor"); }

    // Replaces the base's reference fields with the switches' own graphs. It is const yet locks
    // the mutex, which is why the mutex is mutable.
    ara::rest::ogm::Object ToOGM() const override;

private:
    // Guards the references: setters write them on handler threads while a
    // request thread serialises the element.
    mutable std::mutex m_referencesMutex;
    // These three are null until their setters run, and ToOGM skips a null one. Read or write them
    // only with m_referencesMutex held; the mutex does not cover the properties in the base.
    std::shared_ptr<SwitchControlObject> m_rootCertificateReportUnknownState;
    std::shared_ptr<SwitchControlObject> m_activationState;
    std::shared_ptr<SwitchIndicationObject> m_availabilityState;
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
