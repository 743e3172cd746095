#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/any.hpp>

#include "app/CPnCFacadeComponent.h"
#include "app/CTimer.h"
#include "app/CommonInfoDispatcherIntf.h"
#include "app/Persistence_Privacy_Interface.h"
#include "clients/CServicePrivacysetupCltInterface.h"
#include "pnc_state/PrivacyModeObserverIntf.h"
#include "pnc_state/PrivacyModeSubjectIntf.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_privacy_mode_mdt {

// Decides the one privacy mode of the process (component kind 12; true:
// privacy on) from the privacy-setup client, the value stored at the last run
// and a start-up interval after which privacy goes on unless the client has
// delivered. Serves it as info kind 4 and tells its observers of every
// decision after the start-up.
//
// Lock order: the privacy-setup client's lock, the event lock, the data lock
// (the client is never asked with a lock of the mediator held);
// the data lock is released before the observer lock, which is held while
// the observers run (the state machine reaches the data lock again through
// the info dispatcher). The start-up timer is stopped only with no lock of
// the mediator held, since its expiry takes the event lock while the timer
// holds its own.
class PrivacyModeMediator : public pnc::CPnCFacadeComponent,
                            public PrivacyModeSubjectIntf,
                            public pnc::pnc_common::info_dispatcher::CommonInfoDispatcherIntf {
public:
    enum class EPrModePhase : std::uint8_t {
        E_PMP_ET_UnknowPhase = 0,           // before initialisation, after Stop or a refused step
        E_PMP_ET_StartUpPhase = 1,          // initialised, waiting for Run
        E_PMP_ET_StartUpIntervalPhase = 2,  // the stored or default mode is served
        E_PMP_ET_AfterStartUpPhase = 3,
        E_PMP_ET_ShotDownPhase = 4,  // no step enters it
    };

    static constexpr std::chrono::milliseconds kStartUpInterval{60000};

    explicit PrivacyModeMediator(std::chrono::milliseconds start_up_interval = kStartUpInterval);
    // Stops the start-up timer and joins its thread.
    ~PrivacyModeMediator() override;

    // PrivacyModeSubjectIntf: observers are told in registration order.
    void RegisterObs(std::shared_ptr<PrivacyModeObserverIntf> observer) override;
    void UnregisterObs(std::shared_ptr<PrivacyModeObserverIntf> observer) override;
    void UnregisterObservers() override;

    // Kind 4 only.
    bool GetInfo(boost::any& out, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const override;

    void EndAllStuff() override;
    // Decides the start-up mode; tells no observer.
    void Run() override;
    void Stop() override;
    void InitComponentsFactory() override;
    // Kind 5, the persistence, and kind 11, the privacy-setup client.
    void SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                         std::shared_ptr<CPnCFacadeComponent> component) override;

private:
    // The decision of a step and the mode to tell.
    struct Decision {
        bool notify = false;
        bool mode = true;
    };

    // Data lock held by each.
    bool ProcessPrMode_StartUp();
    Decision ProcessPrMode_CltEvent(bool pr_mode, bool conn);
    Decision ProcessPrMode_TimeoutEvent();
    bool MissingObjects(const char* step);
    void Forbidden(const char* step);

    bool NotifyObservers(bool mode);
    static const char* PhaseName(EPrModePhase phase);

    bool m_pr_mode = true;  // under the data lock
    // Atomic: the event callables read it under the event lock, while the steps and Stop write it under the
    // data lock.
    std::atomic<EPrModePhase> m_pr_mode_phase{EPrModePhase::E_PMP_ET_UnknowPhase};
    std::vector<std::shared_ptr<PrivacyModeObserverIntf>> m_observers;
    std::unique_ptr<pnc::pnc_common::pnc_timer::CTimer> m_start_up_timer;
    std::shared_ptr<pnc::pnc_service::pnc_service_persistence::Persistence_Privacy_Interface> m_persistence;
    std::shared_ptr<pnc::pnc_service::pnc_privacysetup_clt::CServicePrivacysetupCltInterface> m_pr_setup_clt;
    std::thread m_start_up_thread;
    mutable std::mutex m_data_mutex;
    std::mutex m_event_mutex;
    std::mutex m_observer_mutex;
    // The client's latest delivery, also a refused one; under the event lock.
    // The expiry decides from it instead of asking the client.
    bool m_clt_reported_mode = true;
    bool m_clt_reported_conn = false;
    const std::chrono::milliseconds m_start_up_interval;
    std::function<bool(bool pr_mode, bool conn)> UpdatePrModeConnStatusCltEvent;
    std::function<bool()> UpdatePrModeConnStatusTimeoutEvent;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_privacy_mode_mdt
