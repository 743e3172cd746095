/*
 * Builds contract elements from their resource's path and element description, and hooks a check
 * into their removal that answers 409 while the state still marks a contract as installed.
 */
#include "zorn_model/plug_and_charge_certificate_administration/PncContractObject.h"

#include "zorn_model/descriptions/DescriptionTexts.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncContracts.h"

namespace zorn::server::plug_and_charge_certificate_administration {

PncContractObject::PncContractObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name)
    : DescribedElement(uuid, std::move(uri), std::move(name),
                       DescriptionTexts::PlugAndChargeCertificateAdministration().Elements(PncContracts::kName)) {
    // Set in the constructor, so the check is there however the element is made. The lambda
    // captures nothing and gets the element as an argument, so the element does not end up owning
    // itself.
    SetPreRemoveCallback([](std::shared_ptr<BaseXObject> element, ServerReply& reply) {
        // Read when the removal is asked for, so the current state counts. A failed deletion
        // blocks like "present" does; another state lets the removal go on.
        const std::string state = element->GetFieldText("contractCertificateState");
        if (state == "present" || state == "failedDeletionContr") {
            reply.SendError("Conflict: contract is installed, request deleteContract first", 409);
            return false;
        }
        return true;
    });
}

std::shared_ptr<PncContractObject> PncContractObject::Make(const std::string& name, const ara::rest::Uuid& uuid,
                                                           const ara::rest::Uri& uri) {
    return MakeIn<PncContractObject>(PncContracts::kPath, name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
