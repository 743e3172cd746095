#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "generated/plugandchargeauth/PlugAndChargeAuthProxy.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"
#include "platform/com/binding/Event_cache_update_policy.h"
#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/transport/Deployment.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"
#include "tests/generated/plugandchargeauth/Placeholders.h"
#include "tests/platform/com/Raw_call.h"
#include "tests/platform/com/TestDeployment.h"

namespace pnc::auth_test {

using namespace orvel::services::plugandchargeauth;
using namespace orvel::services::plugandchargeauth::datatypes;

inline constexpr const char* kInstance = "PlugAndChargeAuth_ProvidedSomeipServiceInstance";
inline constexpr std::chrono::seconds kBound{10};
// How long a proxy of the tests waits for a reply of PlugAndChargeAuth, unless a fixture says otherwise.
inline constexpr std::chrono::milliseconds kAuthReplyTimeout{3000};

// Writes a scratch deployment of PlugAndChargeAuth (and of further services given) for this process.
inline void DeployAuthService(const std::vector<std::string>& others = {}, const std::string& topLevel = "",
                              std::chrono::milliseconds replyTimeout = kAuthReplyTimeout) {
    std::vector<std::string> services{pnc::test_service::Test_deployment::Service(
        PlugAndChargeAuth::service_name, kInstance, 0x6301, "unix:plugandchargeauth.sock",
        static_cast<int>(replyTimeout.count()))};
    services.insert(services.end(), others.begin(), others.end());
    pnc::test_service::Test_deployment::Write(services, topLevel);
}

inline rin::com::someip::Service_handle AuthServiceHandle() {
    const auto deployment = rin::com::someip::Deployment::Load();
    return rin::com::someip::Service_handle(*deployment.Find(PlugAndChargeAuth::service_name, kInstance));
}

// The answer of one method as the bytes on the wire; empty when it failed.
inline std::vector<std::uint8_t> CallRaw(std::uint16_t methodId, std::vector<std::uint8_t> payload = {}) {
    auto consumer = rin::com::someip::Service_consumer::Create(AuthServiceHandle());
    const auto outcome = pnc::test_service::CallRaw(*consumer, methodId, std::move(payload));
    return outcome.code == rin::com::someip::Return_code::E_OK ? outcome.payload : std::vector<std::uint8_t>{};
}

// A PlugAndChargeAuth skeleton whose fields start with placeholder values, and a proxy of it once
// offered. The fields under test are built on its members before Offer().
class Auth_service {
public:
    class Skeleton : public skeleton::PlugAndChargeAuthSkeleton {
    public:
        Skeleton()
            : PlugAndChargeAuthSkeleton(nuva::com::runtime::Instance_id(kInstance),
                                        rin::com::cpp_binding::Method_call_processing_mode::parallel) {}
        ~Skeleton() override { StopOfferService(); }
    };

    explicit Auth_service(const std::vector<std::string>& otherServices = {}, const std::string& topLevel = "",
                          std::chrono::milliseconds replyTimeout = kAuthReplyTimeout)
        : m_deployed(otherServices, topLevel, replyTimeout) {
        pnc::test::GivePlaceholders(skeleton);
    }

    proxy::PlugAndChargeAuthProxy& Offer() {
        skeleton.OfferService();
        m_proxy = std::make_unique<proxy::PlugAndChargeAuthProxy>(AuthServiceHandle());
        return *m_proxy;
    }
    proxy::PlugAndChargeAuthProxy& Proxy() { return *m_proxy; }

private:
    struct Deployed {
        Deployed(const std::vector<std::string>& others, const std::string& topLevel,
                 std::chrono::milliseconds replyTimeout) {
            DeployAuthService(others, topLevel, replyTimeout);
        }
    };
    Deployed m_deployed;

public:
    Skeleton skeleton;

private:
    std::unique_ptr<proxy::PlugAndChargeAuthProxy> m_proxy;
};

template <typename T>
T GetWithin(nuva::com::Future<T>&& future) {
    if (future.wait_for(kBound) != std::future_status::ready) {
        throw std::runtime_error("the future did not complete");
    }
    return future.get();
}

// What a subscriber of a field's notifier receives, in order.
template <typename ProxyField>
class Subscriber {
public:
    using FieldType = typename ProxyField::FieldType;

    explicit Subscriber(ProxyField& field) : m_field(field) {
        m_field.Subscribe(rin::com::cpp_binding::Event_cache_update_policy::last_n, 100);
        m_field.SetReceiveHandler([this] {
            m_field.Update();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_samples.clear();
            for (const auto& sample : m_field.GetCachedSamples()) {
                m_samples.push_back(*sample);
            }
        });
    }
    ~Subscriber() { m_field.Unsubscribe(); }

    // The samples once at least `count` have come (bounded), else what came.
    std::vector<FieldType> WaitFor(std::size_t count) {
        pnc::test::Eventually([&] { return Samples().size() >= count; }, kBound);
        return Samples();
    }
    std::vector<FieldType> Samples() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples;
    }

private:
    ProxyField& m_field;
    mutable std::mutex m_mutex;
    std::vector<FieldType> m_samples;
};

// How many "FBIT" report blocks (one per event function call that reached the state machine) were logged.
inline std::size_t ReportBlocks(const ara::log::CaptureSink& capture) {
    return capture.Count("*** Server - CFieldBase::Field_ProcessEvent() ***");
}

}  // namespace pnc::auth_test
