/*
 * Declares the main server as a base zorn::Server plus typed handles to its two services and their
 * eight resources. Elements enter and leave through Add and Remove, where the static type of the
 * pointer selects the resource, and callers that need a whole resource take it from a getter. The
 * handles and the served tree refer to the same objects, so a change made through a handle is a
 * change to what is served. The order of use is construction, InitServices, then everything else.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/zorn/server/Server.h"
#include "zorn_model/factory_reset/FactoryReset.h"
#include "zorn_model/factory_reset/ResetObject.h"
#include "zorn_model/factory_reset/Resets.h"
#include "zorn_model/plug_and_charge_certificate_administration/PlugAndChargeCertificateAdministration.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncContractObject.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncContracts.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncRootCaCertificateContainerObject.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncRootCaCertificateContainers.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncStatus.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncStatusObject.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncVehicleCertificateObject.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncVehicleCertificates.h"
#include "zorn_model/plug_and_charge_certificate_administration/SwitchControlObject.h"
#include "zorn_model/plug_and_charge_certificate_administration/SwitchControls.h"
#include "zorn_model/plug_and_charge_certificate_administration/SwitchIndicationObject.h"
#include "zorn_model/plug_and_charge_certificate_administration/SwitchIndications.h"
#include "zorn_model/plug_and_charge_certificate_administration/UnknownRootCaCertificateObject.h"
#include "zorn_model/plug_and_charge_certificate_administration/UnknownRootCaCertificates.h"

// The zorn server that serves PlugAndChargeCertificateAdministration and
// FactoryReset: it builds their service tree and gives typed access to it.
// Every request must present the client secret (RequireClientSecret).
// The members are set once by InitServices and only read afterwards, so any
// thread may use the getters, Add and Remove.
class ZornServer : public zorn::Server {
public:
    using FactoryReset = zorn::server::factory_reset::FactoryReset;
    using Resets = zorn::server::factory_reset::Resets;
    using ResetObject = zorn::server::factory_reset::ResetObject;
    using PlugAndChargeCertificateAdministration =
        zorn::server::plug_and_charge_certificate_administration::PlugAndChargeCertificateAdministration;
    using PncVehicleCertificates = zorn::server::plug_and_charge_certificate_administration::PncVehicleCertificates;
    using SwitchControls = zorn::server::plug_and_charge_certificate_administration::SwitchControls;
    using PncRootCaCertificateContainers =
        zorn::server::plug_and_charge_certificate_administration::PncRootCaCertificateContainers;
    using SwitchIndications = zorn::server::plug_and_charge_certificate_administration::SwitchIndications;
    using UnknownRootCaCertificates =
        zorn::server::plug_and_charge_certificate_administration::UnknownRootCaCertificates;
    using PncStatus = zorn::server::plug_and_charge_certificate_administration::PncStatus;
    using PncContracts = zorn::server::plug_and_charge_certificate_administration::PncContracts;
    using PncVehicleCertificateObject =
        zorn::server::plug_and_charge_certificate_administration::PncVehicleCertificateObject;
    using SwitchControlObject = zorn::server::plug_and_charge_certificate_administration::SwitchControlObject;
    using PncRootCaCertificateContainerObject =
        zorn::server::plug_and_charge_certificate_administration::PncRootCaCertificateContainerObject;
    using SwitchIndicationObject = zorn::server::plug_and_charge_certificate_administration::SwitchIndicationObject;
    using UnknownRootCaCertificateObject =
        zorn::server::plug_and_charge_certificate_administration::UnknownRootCaCertificateObject;
    using PncStatusObject = zorn::server::plug_and_charge_certificate_administration::PncStatusObject;
    using PncContractObject = zorn::server::plug_and_charge_certificate_administration::PncContractObject;

    // Sets up the base server and the client secret requirement but builds no services. MakeServer
    // follows it with InitServices or with the initialisation it was given. Both strings are taken
    // by value and moved on to the base.
    ZornServer(std::string name, std::string configurationPath);
    // Drops this object's shares of the services and resources; a resource that a caller still
    // holds lives on.
    ~ZornServer() override = default;

    // Builds both services with all their resources; until then every getter
    // gives an empty pointer.
    void InitServices();

    // Like the getters below, returns a copy of the shared pointer, so the caller becomes a
    // co-owner. The const covers only the handle: the service behind it can still be changed, as
    // MergedServer::StartServer does when it adds a version.
    std::shared_ptr<FactoryReset> GetFactoryReset() const { return m_factoryReset; }
    // MergedServer takes the address of this and the other resource getters and lets a template
    // deduce the type. An overload with the same name would make that address ambiguous, so keep
    // each name unique and callable without arguments.
    std::shared_ptr<Resets> GetFactoryResetResets() const { return m_resets; }
    // Gives the service, not one of its resources; its version is added through this before the
    // server starts.
    std::shared_ptr<PlugAndChargeCertificateAdministration> GetPlugAndChargeCertificateAdministration() const {
        return m_certificateAdministration;
    }
    std::shared_ptr<PncVehicleCertificates> GetPlugAndChargeCertificateAdministrationPncVehicleCertificates() const {
        return m_vehicleCertificates;
    }
    std::shared_ptr<SwitchControls> GetPlugAndChargeCertificateAdministrationSwitchControls() const {
        return m_switchControls;
    }
    std::shared_ptr<PncRootCaCertificateContainers>
    GetPlugAndChargeCertificateAdministrationPncRootCaCertificateContainers() const {
        return m_rootCaContainers;
    }
    std::shared_ptr<SwitchIndications> GetPlugAndChargeCertificateAdministrationSwitchIndications() const {
        return m_switchIndications;
    }
    std::shared_ptr<UnknownRootCaCertificates> GetPlugAndChargeCertificateAdministrationUnknownRootCaCertificates()
        const {
        return m_unknownRootCa;
    }
    // Despite the singular name this is a resource like the others, to which PncStatusObject
    // elements are added.
    std::shared_ptr<PncStatus> GetPlugAndChargeCertificateAdministrationPncStatus() const { return m_status; }
    std::shared_ptr<PncContracts> GetPlugAndChargeCertificateAdministrationPncContracts() const { return m_contracts; }

    // Add an element to its resource, or remove the element with that
    // element's Uuid from it. What the library answers is not reported, and
    // subscribers hear only what the resource itself publishes.
    void Add(const std::shared_ptr<ResetObject>& element);
    // These overloads hide the Add of zorn::Server, which takes services; that is why InitServices
    // writes zorn::Server::Add in full. The choice is made at compile time, so a shared pointer to
    // a common base class of the elements matches no overload and has to be cast to the concrete
    // type first.
    void Add(const std::shared_ptr<PncVehicleCertificateObject>& element);
    void Add(const std::shared_ptr<SwitchControlObject>& element);
    void Add(const std::shared_ptr<PncRootCaCertificateContainerObject>& element);
    void Add(const std::shared_ptr<SwitchIndicationObject>& element);
    void Add(const std::shared_ptr<UnknownRootCaCertificateObject>& element);
    void Add(const std::shared_ptr<PncStatusObject>& element);
    void Add(const std::shared_ptr<PncContractObject>& element);
    void Remove(const std::shared_ptr<ResetObject>& element);
    // The element only supplies its Uuid, so it need not be the very object that was added, but it
    // must not be empty.
    void Remove(const std::shared_ptr<PncVehicleCertificateObject>& element);
    void Remove(const std::shared_ptr<SwitchControlObject>& element);
    void Remove(const std::shared_ptr<PncRootCaCertificateContainerObject>& element);
    void Remove(const std::shared_ptr<SwitchIndicationObject>& element);
    void Remove(const std::shared_ptr<UnknownRootCaCertificateObject>& element);
    void Remove(const std::shared_ptr<PncStatusObject>& element);
    void Remove(const std::shared_ptr<PncContractObject>& element);

private:
    // The service that contains m_resets; the base server is given the same object.
    std::shared_ptr<FactoryReset> m_factoryReset;
    // The object that was put into m_factoryReset, so a reset added here appears under that
    // service.
    std::shared_ptr<Resets> m_resets;
    // Parent of the seven resources below. InitServices fills it in a loop and offers it to the
    // base server in every round.
    std::shared_ptr<PlugAndChargeCertificateAdministration> m_certificateAdministration;
    // This and the next six members are the children of m_certificateAdministration. A further
    // resource needs a member here, its creation and an entry in the list in InitServices, a
    // getter, and an Add and Remove pair for its element type.
    std::shared_ptr<PncVehicleCertificates> m_vehicleCertificates;
    std::shared_ptr<SwitchControls> m_switchControls;
    std::shared_ptr<PncRootCaCertificateContainers> m_rootCaContainers;
    std::shared_ptr<SwitchIndications> m_switchIndications;
    std::shared_ptr<UnknownRootCaCertificates> m_unknownRootCa;
    // Holds PncStatusObject elements; it is the resource, not a status value.
    std::shared_ptr<PncStatus> m_status;
    std::shared_ptr<PncContracts> m_contracts;
};
