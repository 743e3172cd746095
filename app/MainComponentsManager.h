#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/CCommonElementsBuilder.h"
#include "app/pnc-app/CCommonElementsFactory.h"
#include "app/pnc-app/CComponentsFactory.h"
#include "app/CPnCFacadeComponent.h"
#include "app/ShutDown.h"
#include "common/Base64.h"
#include "common/BotanWrapper.h"
#include "common/CommonInfoDataTypeDispatcher.h"
#include "common/JsonParser.h"
#include "common/NlohmannWrapper.h"
#include "common/PncComponentType.h"
#include "common/PncElementType.h"
#include "platform/exec/ComponentClient.h"
#include "platform/log/Logger.h"

namespace pnc {

// The composition root. In three phases it creates the components, hands
// components and the common elements to one another by fixed tables,
// registers the info providers and privacy-mode observers, initialises and
// runs the components in a fixed order and finally connects state management
// to the persistence; at stop it stops, ends and releases everything.
//
// No failure ends start-up: a failing step is logged, turns its phase result
// false, and the remaining steps still run. A component whose subsystem is
// not part of this build is left out with a log line. Everything here runs on
// the main thread; the state-change callback runs on the state-management
// client's thread.
class MainComponentsManager {
public:
    using ComponentKind = pnc_utilities::PNC_COMPONENT_TYPE;
    using ElementKind = pnc_utilities::PNC_ELEMENT_TYPE;
    using InfoKind = pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
    using StateChangeCallback =
        std::function<void(const ara::stm::ComponentClient&, unsigned int, const std::string&)>;

    static constexpr std::chrono::seconds kValidityCheckPeriod{86400};

    explicit MainComponentsManager(
        std::shared_ptr<CComponentsFactory> componentsFactory = std::make_shared<CComponentsFactory>(),
        std::shared_ptr<pnc_common::CCommonElementsFactory> elementsFactory =
            std::make_shared<pnc_common::CCommonElementsFactory>());

    // Runs the three phases once; false (and a log line) when called again or
    // when the component map is empty or inconsistent.
    bool InitAllPhases();
    // Each runs once, in order, and returns its stored result.
    bool InitPhase_1();
    bool InitPhase_2();
    bool InitPhase_last();
    // True when all three phases ran and succeeded.
    bool AllPhasesSucceeded() const;

    // InitComponentsFactory on every listed component, then Run on each (an
    // empty list: every component). False (and a log line) when one throws;
    // the rest of that invocation is skipped.
    bool InitAndRunComp(std::vector<ComponentKind>&& kinds);
    void SetCompRefToComp(ComponentKind&& source, ComponentKind&& destination);
    void SetElemRefToComp(ElementKind&& element, ComponentKind&& destination);
    void AddInfoToDispatcher(InfoKind&& info, ComponentKind&& provider);
    void RegPrivacyModeObs(ComponentKind&& observer);
    // Registers the persistence with the shutdown subject, then creates the
    // state-management client, so that no announced state is missed.
    bool InitComponentClientAndShutDown();

    // The stop, in this order. A component that throws is logged and the
    // others are still stopped, ended and released.
    void StopResources() const;
    void EndAllStuffResources();
    void DestroyResources();

    // Empty when the kind is absent.
    std::shared_ptr<CPnCFacadeComponent> Component(ComponentKind kind) const;
    std::uint64_t ComponentCounter() const { return m_component_counter; }

private:
    void ComponentClientCallback(const ara::stm::ComponentClient& client, unsigned int state,
                                 const std::string& stateName);
    // Inserts without replacing and counts the component; an empty one is
    // logged as absent from this build.
    void AddComponent(ComponentKind kind, std::shared_ptr<CPnCFacadeComponent> component);
    void BuildElementsDependencyInjections();
    void BuildComponentsDependencyInjections();
    bool ComponentsConsistent() const;
    // Runs `step` on every component; an exception is logged with the step's
    // name and the component's kind, and the next component follows.
    template <typename Step>
    void ForEachComponentGuarded(const char* stepName, Step step) const;

    StateChangeCallback m_comp_clt_callback;
    std::unordered_map<ComponentKind, std::shared_ptr<CPnCFacadeComponent>> m_components;
    std::unique_ptr<pnc_common::CCommonElementsBuilder> m_elements_builder;
    std::shared_ptr<pnc_common::NlohmannWrapper> m_nlohmann_wrapper;
    std::shared_ptr<pnc_common::JsonParser> m_json_parser;
    std::shared_ptr<pnc_common::BotanWrapper> m_botan_wrapper;
    std::shared_ptr<pnc_common::Base64> m_base64;
    std::shared_ptr<pnc_service::shut_down_feature::ShutDown> m_shut_down;
    const std::string m_component_client_name{"PnC__TOLV1_Sys_Adaptive_01"};
    std::unique_ptr<ara::stm::ComponentClient> m_component_client;
    bool m_phase_1_done{false};
    bool m_phase_2_done{false};
    bool m_phase_last_done{false};
    bool m_phase_1_result{false};
    bool m_phase_2_result{false};
    bool m_phase_last_result{false};
    std::uint64_t m_component_counter{0};
    ara::log::Logger& m_logger;
    std::shared_ptr<CComponentsFactory> m_components_factory;
    std::shared_ptr<pnc_common::CCommonElementsFactory> m_elements_factory;
};

}  // namespace pnc
