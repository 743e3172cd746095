#pragma once

#include <functional>
#include <memory>
#include <string>

#include "clients/immobilizer/CServiceImmobilizerProxyIntf.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

// The notifier side of one Immobilizer field object: the subscription
// sequence and the frame of a receive-handler run, with the field's texts.
class CFieldNotifier {
public:
    struct Texts {
        std::string subscribing;
        std::string subscribed;
        std::string subscribeFailed;
        std::string subscribeException;
        std::string received;
        std::string receiveFailed;
        std::string receiveException;
    };

    CFieldNotifier(std::shared_ptr<CServiceImmobilizerProxyIntf> wrapper,
                   pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE field, const ara::log::Logger& logger, Texts texts);

    // Subscribes with a cache of two samples that holds, after each update,
    // only the samples new since the previous one, and installs `handler` as
    // the receive handler. Failures are logged and not retried.
    void Subscribe(std::function<void()> handler) const;

    // One receive-handler run, under the caller's field lock: takes the new
    // samples into the cache and reads them with `read` (true: something was
    // found). When nothing came since the previous run, `read` is not called,
    // so the field keeps its cached values.
    void Receive(const std::function<bool(CServiceImmobilizerProxyIntf&)>& read) const;

private:
    const std::shared_ptr<CServiceImmobilizerProxyIntf> m_wrapper;
    const pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE m_field;
    const ara::log::Logger& m_logger;
    const Texts m_texts;
};

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
