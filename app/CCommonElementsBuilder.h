#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/pnc-app/CCommonElementsFactory.h"
#include "app/CPnCFacadeElement.h"
#include "common/PncElementType.h"
#include "crypto/TeeConnectionScope.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_common {

// Creates, owns and hands out what several components share: the crypto
// wrapper over the token, the credential store model, the resources of the
// contract certificate handler's actions visitor, and the three elements
// (authentication timer subject, contract certificate handler, authentication
// state machine). Used on the main thread only, during start-up and stop.
//
// While the elements live the builder holds one use of the token connection,
// so the session and its login outlive each single use: session and login
// cost ten to twenty token signatures, and without the held use every
// challenge signature and every action would pay them anew. A token not
// reachable at start is not held; each use then connects on its own (or,
// once the token refused the PIN, fails at once).
//
// Before the credential store's view is first built, what a power loss left
// of token changes in the token is put right (TokenChangeRecovery), so that
// nothing reads a half-made change.
class CCommonElementsBuilder {
public:
    using ElementKind = pnc_utilities::PNC_ELEMENT_TYPE;

    explicit CCommonElementsBuilder(
        std::shared_ptr<CCommonElementsFactory> factory = std::make_shared<CCommonElementsFactory>(),
        CCommonElementsFactory::ChangeRecords records = nullptr);

    // BuildElements, then (only after a successful build) RegisterObservers.
    bool Init();
    // Builds once; false (and a log line) when an element is missing. A
    // repeated call builds nothing and returns the first result. Exceptions of
    // the constructors reach the caller.
    bool BuildElements();
    // Lets the contract certificate handler and the authentication state
    // machine observe the timer subject; false when that throws.
    bool RegisterObservers();

    // Empty (and a log line) for a kind that was not built.
    std::shared_ptr<CPnCFacadeElement> Element(const ElementKind& kind);
    // Ends every element, then the held use of the token connection.
    void EndAllStuffElements();
    // Releases the elements; the crypto wrapper and the store stay held.
    void ClearElements();

private:
    // Inserts without replacing and counts the element; an empty one is
    // logged as absent from this build.
    void AddElement(ElementKind kind, std::shared_ptr<CPnCFacadeElement> element);
    std::shared_ptr<CPnCFacadeElement> Find(ElementKind kind) const;
    // Takes one use of the token connection, kept until EndAllStuffElements
    // (or the builder's end); keeps none when the connection cannot be had.
    void HoldTokenConnection();

    CCommonElementsFactory::CryptoWrapper m_crypto_wrapper;
    // After the wrapper, so that it ends before the builder lets the wrapper go.
    std::optional<pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope>
        m_held_connection;
    CCommonElementsFactory::CredentialStore m_credential_store;
    CCommonElementsFactory::ChangeRecords m_records;
    std::unordered_map<ElementKind, std::shared_ptr<CPnCFacadeElement>> m_elements;
    bool m_built{false};
    bool m_build_result{false};
    std::uint64_t m_element_counter{0};
    ara::log::Logger& m_logger;
    std::shared_ptr<CCommonElementsFactory> m_factory;
};

}  // namespace pnc::pnc_common
