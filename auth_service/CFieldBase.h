#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "auth_service/CStateMachineAuthentication.h"
#include "certificate_handler/CCH_AbstractInterface.h"
#include "clients/CPnCTrelAdapterClientIntf.h"
#include "platform/com/future/Future.h"
#include "platform/com/future/Promise.h"
#include "platform/log/Logger.h"
#include "pnc_state/CStateMachinePnCIntf.h"

namespace pnc::pnc_service::pnc_auth {

// Base of the ten PlugAndChargeAuth field classes: the references every field
// needs, the provider lock that serialises all requests of the service, and
// the event functions through which a field reports its steps to the
// authentication state machine.
//
// Lock order: the provider lock first, then the PnC state machine's locks and
// the authentication state machine's own lock. Update(), the workers of the
// two asynchronous setters and the availabilities callback never take the
// provider lock.
class CFieldBase {
public:
    using CStateMachineAuthentication = pnc_sm_auth::CStateMachineAuthentication;
    using CCH_AbstractInterface = pnc_contr_certif::pnc_contr_certif_intf::CCH_AbstractInterface;
    using CPnCTrelAdapterClientIntf = pnc_trel_adapter::CPnCTrelAdapterClientIntf;
    using CStateMachinePnCIntf = pnc_sm_pnc::CStateMachinePnCIntf;
    using SMAProcessResult = CStateMachineAuthentication::SMAProcessResult;
    using ESMAuthenticationEventType = CStateMachineAuthentication::ESMAuthenticationEventType;
    using ESMAuthenticationMessageType = CStateMachineAuthentication::ESMAuthenticationMessageType;
    // An FProcessEvent_ member: fills the record and answers whether the event was processed.
    using EventFunction = std::function<bool(SMAProcessResult&)>;

    CFieldBase(std::shared_ptr<CStateMachineAuthentication> stateMachine,
               std::shared_ptr<CCH_AbstractInterface> certificateHandler);
    virtual ~CFieldBase() = default;
    CFieldBase(const CFieldBase&) = delete;
    CFieldBase& operator=(const CFieldBase&) = delete;

    // Builds the field's value and hands it to the skeleton field (store and notify).
    virtual void Update() = 0;
    virtual bool HasGetter() const = 0;
    virtual bool HasSetter() const = 0;
    virtual bool HasNotifier() const = 0;
    virtual void SetClientConnector(std::shared_ptr<CPnCTrelAdapterClientIntf> client);
    virtual void SetStateMachinePnc_Ref(std::shared_ptr<CStateMachinePnCIntf> stateMachine);

protected:
    // A request handler's frame: holds the provider lock, logs `entry` (unless null) through the field's
    // logger and answers with what `step` returns, or with the error it throws, in a future already
    // satisfied when it is returned.
    template <typename FieldType, typename Step>
    nuva::com::Future<FieldType> HandleRequest(ara::log::Logger& logger, const char* entry, Step step) const {
        return HandleDeferredRequest<FieldType>(logger, entry,
                                                [&step](const auto& promise) { promise->set_value(step()); });
    }

    // As HandleRequest, for an answer that comes later: `step` is given the promise to keep, here or on
    // another thread (dropped unkept, it answers with an error); what `step` throws is the answer at once,
    // so it throws only while it holds the one promise.
    template <typename FieldType, typename Step>
    nuva::com::Future<FieldType> HandleDeferredRequest(ara::log::Logger& logger, const char* entry, Step step) const {
        std::lock_guard<std::mutex> lock(m_mutex_auth_step_processing);
        if (entry != nullptr) {
            logger.LogInfo() << entry;
        }
        auto promise = std::make_shared<nuva::com::Promise<FieldType>>();
        auto answer = promise->get_future();
        try {
            step(promise);
        } catch (const std::exception&) {
            promise->set_exception(std::current_exception());
        }
        return answer;
    }

    // May the field of `message` act now? A restarted sequence first needs the handler's reset of the
    // send marks. False without a state machine.
    bool IsExecutable(ESMAuthenticationMessageType message) const;

    // The `id` the provider writes: `kind` in byte 0, the rest 0.
    static std::array<std::uint8_t, 16> MessageId(std::uint8_t kind);
    // How a step ended, as the fields log it.
    static const char* OutcomeText(bool done);

    // An event function sending `event` as `sender`. Without a state machine it answers
    // (false, "*** CFieldBase::ProcessEvent: SM ptr is NULL!", 1); otherwise the state machine's record,
    // followed by the "FBIT" report.
    EventFunction MakeEventFunction(ESMAuthenticationEventType event, ESMAuthenticationMessageType sender) const;

    // Every get and set handler of every field holds it for its whole run.
    static std::mutex m_mutex_auth_step_processing;

    const std::shared_ptr<CStateMachineAuthentication> m_sm_authentication;
    const std::shared_ptr<CCH_AbstractInterface> m_contracts_certificates_handler;
    // Handed over by the provider before the service is offered, read afterwards only.
    std::shared_ptr<CPnCTrelAdapterClientIntf> m_trel_adapter_client;
    std::shared_ptr<CStateMachinePnCIntf> m_sm_pnc;
    // Where in the acknowledgment bytes the acknowledged slot position stands.
    const std::uint8_t m_acknowledged_slot_position{0};

private:
    void Report(ESMAuthenticationEventType event, ESMAuthenticationMessageType sender,
                const SMAProcessResult& result) const;

    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_auth
