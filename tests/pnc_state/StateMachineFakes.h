/*
 * Supplies the two things the state machine bases its state on: credential answers and the privacy
 * mode. A test sets them, and the code under test reads them through the handler interface or
 * through the common info dispatcher. Changing a value notifies nobody; it is seen only at the
 * next query. The values are atomics, so a test may switch them while another thread is asking.
 */
#pragma once

#include <atomic>
#include <memory>

#include <boost/any.hpp>

#include "app/CPnCFacadeElement.h"
#include "app/CommonInfoDispatcher.h"
#include "app/CommonInfoDispatcherIntf.h"
#include "certificate_handler/CCH_SM_PNC_AbstractInterface.h"
#include "common/CommonInfoDataTypeDispatcher.h"

namespace pnc::test {

// What the state machine asks the contract certificate handler: six answers
// that tests switch, and the refreshes counted. The "vehicle certificate or PE
// root missing" answer follows from two of them, as in the real handler.
class FakeSmHandler : public pnc::CPnCFacadeElement,
                      public pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_SM_PNC_AbstractInterface {
public:
    // Everything defaults to missing, so a test names only the credentials it wants present.
    struct Credentials {
        bool trust_anchor = false;
        bool vehicle = false;
        bool pe_root = false;
        bool v2g_root = false;
        bool contract = false;
    };

    // Each flag is stored separately, so a thread asking during the call can see some new and some
    // old answers.
    void Set(const Credentials& credentials) {
        m_trust_anchor = credentials.trust_anchor;
        m_vehicle = credentials.vehicle;
        m_pe_root = credentials.pe_root;
        m_v2g_root = credentials.v2g_root;
        m_contract = credentials.contract;
    }
    static Credentials AllValid() { return {true, true, true, true, true}; }

    bool SM_PNC_AllInitialTrustAnchorValid() const override { return m_trust_anchor; }
    bool SM_PNC_VehicleCrtAndKeyValid() const override { return m_vehicle; }
    // Derived so that it cannot contradict the single answers: with vehicle true and pe_root false
    // it is true, and only both present make it false.
    bool SM_PNC_VehicleCrt_Or_CARootCrtPE_isMissing() const override { return !m_vehicle || !m_pe_root; }
    bool SM_PNC_AtLeastOneRootCACertificatesValid_V2G() const override { return m_v2g_root; }
    bool SM_PNC_AtLeastOneRootCACertificatesValid_PE() const override { return m_pe_root; }
    bool SM_PNC_AtLeastOneRootCACertificatesValid_V2G_PE() const override { return m_v2g_root || m_pe_root; }
    bool SM_PNC_AtLeastOneContractCertificatesValid() const override { return m_contract; }
    // The four narrower refreshes are ignored; only the refresh of all types is counted.
    void SM_PNC_CCH_TriggerRefresh_InitialTrustAnchor() override {}
    void SM_PNC_CCH_TriggerRefresh_RootCACertificates() override {}
    void SM_PNC_CCH_TriggerRefresh_ContractCertificates() override {}
    void SM_PNC_CCH_TriggerRefresh_VehicleCrtKeyData() override {}
    void SM_PNC_CCH_TriggerRefresh_AllCrtTypes() override { ++m_full_refreshes; }

    int FullRefreshes() const { return m_full_refreshes; }

private:
    std::atomic<bool> m_trust_anchor{false};
    std::atomic<bool> m_vehicle{false};
    std::atomic<bool> m_pe_root{false};
    std::atomic<bool> m_v2g_root{false};
    std::atomic<bool> m_contract{false};
    std::atomic<int> m_full_refreshes{0};
};

// The provider of the privacy mode (info kind 4): answers the mode set, or
// nothing while unreadable.
class FakePrivacyProvider : public pnc::pnc_common::info_dispatcher::CommonInfoDispatcherIntf {
public:
    // On refusal the output is left as it was, so a caller must look at the return value before
    // casting.
    bool GetInfo(boost::any& out, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const override {
        if (type != pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode || !m_readable) {
            return false;
        }
        // The load puts a plain bool into the any, which is the type readers cast to; the atomic
        // itself cannot be copied.
        out = m_privacy.load();
        return true;
    }

    void SetPrivacy(bool privacy) { m_privacy = privacy; }
    void SetReadable(bool readable) { m_readable = readable; }

    // A fresh dispatcher whose kind 4 this provider answers.
    static std::shared_ptr<FakePrivacyProvider> Register(bool privacy) {
        using pnc::pnc_common::info_dispatcher::CommonInfoDispatcher;
        auto provider = std::make_shared<FakePrivacyProvider>();
        // Set before the provider is added, so nobody can read the default, privacy on, when a
        // test asked for off.
        provider->SetPrivacy(privacy);
        // Clears the process-wide dispatcher first, so providers from an earlier test cannot
        // answer in place of this one.
        CommonInfoDispatcher::instance().ResetForTests();
        CommonInfoDispatcher::instance().AddInfo(pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode,
                                                 provider);
        return provider;
    }

private:
    // Until told otherwise the provider is readable and reports privacy on.
    std::atomic<bool> m_privacy{true};
    std::atomic<bool> m_readable{true};
};

}  // namespace pnc::test
