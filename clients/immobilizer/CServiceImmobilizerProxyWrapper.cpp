/*
 * Carries out the per-field operations on the generated Immobilizer proxy. Each one goes through
 * m_search.RunOnProxy, which hands the proxy to a callback; OnField adds the choice between the
 * info and notifications members. A receive run first calls Update to refill a field's sample
 * cache, then the matching GetCachedSamplesData method to read it.
 */
#include "clients/immobilizer/CServiceImmobilizerProxyWrapper.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

using pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE;

namespace {
const char* const kImmobilizerWrapperName = "CServiceImmobilizerProxyWrapper";
}  // namespace

CServiceImmobilizerProxyWrapper::CServiceImmobilizerProxyWrapper()
    : m_logger(ara::log::CreateLogger("E", "PnC Service Immobilizer Proxy Wrapper")),
      m_search(kImmobilizerWrapperName, std::string(kImmobilizerWrapperName) + "::StartFindService", m_logger) {}

bool CServiceImmobilizerProxyWrapper::StartFindService(std::function<void()> serviceFound) {
    return m_search.Start(std::move(serviceFound));
}

bool CServiceImmobilizerProxyWrapper::StopFindService() { return m_search.Stop(); }

// Operations are generic lambdas because the same body must work on both proxy members. The
// operation is captured by reference, so it has to run before RunOnProxy returns; Update relies on
// this as well when it reads its flag.
template <typename Operation>
bool CServiceImmobilizerProxyWrapper::OnField(const std::string& name, PNC_IMMOBILIZER_FIELD_TYPE field,
                                              Operation&& operation) {
    return m_search.RunOnProxy(name, [field, &operation](ImmobilizerProxy& proxy) {
        switch (field) {
            case PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Info:
                operation(proxy.info);
                return true;
            case PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Notifications:
                operation(proxy.notifications);
                return true;
        }
        // Reached only by a value outside the two cases, for which no operation runs and the
        // caller sees a failure.
        return false;
    });
}

bool CServiceImmobilizerProxyWrapper::Subscribe(rin::com::cpp_binding::Event_cache_update_policy policy,
                                                unsigned long cacheSize, PNC_IMMOBILIZER_FIELD_TYPE field) {
    return OnField("Subscribe", field, [policy, cacheSize](auto& notifier) { notifier.Subscribe(policy, cacheSize); });
}

bool CServiceImmobilizerProxyWrapper::Unsubscribe(PNC_IMMOBILIZER_FIELD_TYPE field) {
    return OnField("Unsubscribe", field, [](auto& notifier) {
        notifier.Unsubscribe();
        notifier.SetReceiveHandler(nullptr);
    });
}

bool CServiceImmobilizerProxyWrapper::SetReceiveHandler(std::function<void()> handler,
                                                        PNC_IMMOBILIZER_FIELD_TYPE field) {
    // The handler is passed on as an lvalue, so the notifier gets it from a parameter that lives
    // only until this call ends.
    return OnField("SetReceiveHandler", field, [&handler](auto& notifier) { notifier.SetReceiveHandler(handler); });
}

EUpdateResult CServiceImmobilizerProxyWrapper::Update(PNC_IMMOBILIZER_FIELD_TYPE field) {
    // Two results are kept apart here: OnField tells whether the update could run, taken whether
    // it brought samples. For example, a completed update with nothing new gives true and false,
    // hence E_UR_NoNewSample.
    bool taken = false;
    if (!OnField("Update", field, [&taken](auto& notifier) { taken = notifier.Update(); })) {
        return EUpdateResult::E_UR_Failed;
    }
    return taken ? EUpdateResult::E_UR_NewSamples : EUpdateResult::E_UR_NoNewSample;
}

bool CServiceImmobilizerProxyWrapper::GetCachedSamplesData_info(std::string& vehicleIdentificationNumber,
                                                                bool& isLocked) {
    // Clearing first ensures that the emptiness test at the end judges this read and not a value
    // left by an earlier one.
    vehicleIdentificationNumber.clear();
    isLocked = false;
    const auto read = [&](ImmobilizerProxy& proxy) {
        m_logger.LogInfo() << kImmobilizerWrapperName << " Received: [info] ";
        // The two optionals are taken independently, and later elements overwrite earlier ones.
        // With one element holding only VIN "A" and a later one only isLocked = true, the result
        // is "A" and true.
        for (const auto& sample : proxy.info.GetCachedSamples()) {
            for (const auto& element : *sample) {
                if (element.vehicleIdentificationNumber) {
                    vehicleIdentificationNumber = *element.vehicleIdentificationNumber;
                    m_logger.LogInfo() << "\nCServiceImmobilizerClient Received: info.vehicleIdentificationNumber value: "
                                       << vehicleIdentificationNumber;
                }
                if (element.isLocked) {
                    isLocked = *element.isLocked;
                    m_logger.LogInfo() << "\nCServiceImmobilizerClient Received: info.isLocked value: " << isLocked;
                }
            }
        }
        return true;
    };
    // The flag alone does not count as found: without a VIN the result is false, though isLocked
    // may have been set.
    return m_search.RunOnProxy("GetCachedSamplesData_info", read) && !vehicleIdentificationNumber.empty();
}

bool CServiceImmobilizerProxyWrapper::GetCachedSamplesData_notifications(Notifications& notifications) {
    notifications.clear();
    const auto read = [&notifications](ImmobilizerProxy& proxy) {
        for (const auto& sample : proxy.notifications.GetCachedSamples()) {
            // Only the first non-null sample is used. If its vector is empty, the loop still stops
            // and the method returns false.
            if (sample) {
                notifications = *sample;
                break;
            }
        }
        return true;
    };
    return m_search.RunOnProxy("GetCachedSamplesData_notifications", read) && !notifications.empty();
}

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
