/*
 * Stands in for the real test service on the offering side, so that a test decides what the
 * service answers. A call to Compute goes through a replaceable callable, while Reset counts its
 * calls and answers at once. Prepare has to run before an offer, since the fields need a value and
 * a set handler by then. HandleOf takes the other side and turns a deployment entry into a handle
 * without any search.
 */
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/com/future/Promise.h"
#include "platform/com/proxy/Service_handle.h"
#include "platform/com/transport/Deployment.h"
#include "tests/platform/com/TestService.h"

namespace pnc::test_service {

// The future is taken before the value is set, and it is already fulfilled on return, so a caller
// never waits on it.
template <typename T>
nuva::com::Future<T> Ready(T value) {
    nuva::com::Promise<T> promise;
    auto future = promise.get_future();
    promise.set_value(std::move(value));
    return future;
}

// The test service's skeleton with its methods handed to replaceable callables.
class Test_skeleton : public skeleton::TestServiceSkeleton {
public:
    using Compute_handler = std::function<nuva::com::Future<Counters>(std::uint32_t, const std::map<std::string, std::string>&)>;

    explicit Test_skeleton(const std::string& instance,
                           rin::com::cpp_binding::Method_call_processing_mode mode =
                               rin::com::cpp_binding::Method_call_processing_mode::parallel)
        : TestServiceSkeleton(nuva::com::runtime::Instance_id(instance), mode) {}
    // The offer ends here, while computeHandler and resets still exist; the base destructor runs
    // after both are gone, and a late call would reach destroyed members.
    ~Test_skeleton() override { StopOfferService(); }

    // Gives both fields a value and the setter an echoing handler, so the offer checks pass.
    void Prepare(const TestService::records::FieldType& records = {}) {
        this->records.Update(records);
        this->records.RegisterSetHandler([](const TestService::records::FieldType& value) { return Ready(value); });
        status.Update({1});
    }

    nuva::com::Future<Counters> Compute(std::uint32_t value, const std::map<std::string, std::string>& options) override {
        return computeHandler(value, options);
    }
    nuva::com::Future<void> Reset() override {
        ++resets;
        nuva::com::Promise<void> promise;
        promise.set_value();
        return promise.get_future();
    }

    // By default the answer mirrors the arguments: value 7 with two options gives {7, 2, 1}. The
    // casts keep the low 16 bits, so 65537 comes back as 1.
    Compute_handler computeHandler = [](std::uint32_t value, const std::map<std::string, std::string>& options) {
        return Ready(Counters{static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(options.size()), 1});
    };
    // Atomic because the default mode is parallel, where calls may overlap.
    std::atomic<int> resets{0};
};

// The handle of a deployed instance, as a search would hand it over.
inline rin::com::someip::Service_handle HandleOf(const std::string& instance,
                                                 const std::string& service = TestService::service_name) {
    // The pair must be in the loaded deployment, because Find gives null for an unknown one and
    // the result is dereferenced directly.
    const auto deployment = rin::com::someip::Deployment::Load();
    return rin::com::someip::Service_handle(*deployment.Find(service, instance));
}

}  // namespace pnc::test_service
