/*
 * Implements the status element, whose object graph carries its referenced switches in full. A
 * setter for a switch stores the pointer in a member and then records the reference as a property
 * through the base. ToOGM joins the two: it takes the base's graph and puts the switches' own
 * graphs in the matching fields. One mutex guards the stored pointers.
 */
#include "zorn_model/plug_and_charge_certificate_administration/PncStatusObject.h"

#include <utility>
#include <vector>

#include "zorn_model/descriptions/DescriptionTexts.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncStatus.h"

namespace zorn::server::plug_and_charge_certificate_administration {

PncStatusObject::PncStatusObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name)
    : DescribedElement(uuid, std::move(uri), std::move(name),
                       DescriptionTexts::PlugAndChargeCertificateAdministration().Elements(PncStatus::kName)) {}

std::shared_ptr<PncStatusObject> PncStatusObject::Make(const std::string& name, const ara::rest::Uuid& uuid,
                                                       const ara::rest::Uri& uri) {
    return MakeIn<PncStatusObject>(PncStatus::kPath, name, uuid, uri);
}

bool PncStatusObject::SetRootCertificateReportUnknownState(const std::shared_ptr<SwitchControlObject>& referenced) {
    {
        // The inner block frees the mutex before SetReference runs. std::mutex is not recursive,
        // so a call to ToOGM of this element from within SetReference would block if the lock were
        // still held.
        std::lock_guard<std::mutex> lock(m_referencesMutex);
        m_rootCertificateReportUnknownState = referenced;
    }
    return SetReference("rootCertificateReportUnknownState", referenced);
}

bool PncStatusObject::SetActivationState(const std::shared_ptr<SwitchControlObject>& referenced) {
    {
        std::lock_guard<std::mutex> lock(m_referencesMutex);
        // Stored before the property is written, so a graph that already has the field finds the
        // pointer as well.
        m_activationState = referenced;
    }
    return SetReference("activationState", referenced);
}

bool PncStatusObject::SetAvailabilityState(const std::shared_ptr<SwitchIndicationObject>& referenced) {
    {
        std::lock_guard<std::mutex> lock(m_referencesMutex);
        m_availabilityState = referenced;
    }
    return SetReference("availabilityState", referenced);
}

ara::rest::ogm::Object PncStatusObject::ToOGM() const {
    auto graph = DescribedElement::ToOGM();
    // Holds copies of the shared pointers, which keep the switches alive while they are
    // serialised, even if a setter replaces a member meanwhile.
    std::vector<std::pair<const char*, std::shared_ptr<zorn::BaseXObject>>> references;
    {
        std::lock_guard<std::mutex> lock(m_referencesMutex);
        references = {{"rootCertificateReportUnknownState", m_rootCertificateReportUnknownState},
                      {"activationState", m_activationState},
                      {"availabilityState", m_availabilityState}};
    }
    // Outside the lock: the referenced elements serialise under their own.
    for (const auto& [field, referenced] : references) {
        // Skips a switch that was not set, and one whose field the base's graph lacks, so no field
        // is added here. With only activationState set, that field alone is replaced and the
        // others stay as the base wrote them.
        if (referenced && graph.HasField(field)) {
            graph.Set(field, referenced->ToOGM());
        }
    }
    return graph;
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
