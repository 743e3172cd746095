/*
 * Describes a small service at compile time and supplies a provider whose answer to Read a test
 * can switch while it runs. The description holds the names, method numbers, argument and result
 * types and the mapping from error codes to exceptions, and is handed to the skeleton templates as
 * a type. The skeleton binds each method to a lambda that forwards to a virtual function, which
 * the provider implements with futures that are already complete. A refusal travels as an
 * exception in the future, is written as one byte and can be rebuilt from that byte.
 */
#pragma once

// A data-identifier service written the way its generated interface is: two
// methods, a fixed-layout record and the application error of Read.

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/com/binding/Application_error_exception.h"
#include "platform/com/future/Promise.h"
#include "platform/com/serialization/Deserializer.h"
#include "platform/com/serialization/Serializer.h"
#include "platform/com/skeleton/Skeleton.h"
#include "platform/com/skeleton/Skeleton_method.h"

namespace pnc::test_service {

using Meta_information = std::map<std::string, std::string>;

// Used in both directions: the provider makes it from a response code, and a receiver makes it
// from the payload. With 0x31, serialize writes the byte 0x31 and the payload constructor reads
// the same value back.
class UDSServiceFailed : public rin::com::cpp_binding::Application_error_exception {
public:
    explicit UDSServiceFailed(std::uint8_t responseCode) : m_responseCode(responseCode) {}
    explicit UDSServiceFailed(const std::vector<std::uint8_t>& payload) {
        rin::com::someip::serialization::Deserializer reader(payload);
        m_responseCode = reader.ReadUint8();
    }
    const char* what() const noexcept override {
        return "DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPush::UDSServiceFailed::2";
    }
    // Must stay equal to the code that Read::GetApplicationErrorExceptionPtr compares with, or the
    // error is not turned back into this type.
    std::uint8_t error() const override { return 2; }
    void serialize(rin::com::someip::serialization::Serializer& serializer) const override {
        serializer.WriteUint8(m_responseCode);
    }

private:
    std::uint8_t m_responseCode = 0;
};

struct Did_15f0 {
    // A plain text that does not follow the C++ names here: renaming the struct or its namespace
    // leaves it unchanged.
    static constexpr const char* service_name =
        "orvel::services::diag::d_15f0::DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPush";

    struct Cancel {
        static constexpr std::uint16_t method_id = 0;
        using Arguments = std::tuple<Meta_information>;
        using Output = void;
        // Cancel declares no application error, so each code gives null.
        static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t, const std::vector<std::uint8_t>&) {
            return nullptr;
        }
    };

    struct Read {
        static constexpr std::uint16_t method_id = 1;
        using Arguments = std::tuple<Meta_information>;
        struct Output {
            std::uint8_t flag0 = 0;
            std::uint8_t flag1 = 0;
            std::uint8_t flag2 = 0;
            std::uint8_t flag3 = 0;
            // The order of these calls is the order of the record's fields for whoever visits it.
            // This overload lets a visitor fill the fields, the const one below only read them,
            // and both must keep the same order.
            template <typename Visitor>
            void visit(Visitor&& visitor) {
                visitor(flag0);
                visitor(flag1);
                visitor(flag2);
                visitor(flag3);
            }
            template <typename Visitor>
            void visit(Visitor&& visitor) const {
                visitor(flag0);
                visitor(flag1);
                visitor(flag2);
                visitor(flag3);
            }
        };
        static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t code,
                                                                  const std::vector<std::uint8_t>& payload) {
            return code == 2 ? std::make_exception_ptr(UDSServiceFailed(payload)) : nullptr;
        }
    };
};

class Did_15f0_skeleton : public ara::com::internal::skeleton::Skeleton<Did_15f0> {
public:
    // The lambdas capture this, so the object must stay at its address while calls can arrive.
    // They call the virtual functions at the time of the request and so reach the derived class.
    Did_15f0_skeleton(nuva::com::runtime::Instance_id instance, rin::com::cpp_binding::Method_call_processing_mode mode)
        : Skeleton(std::move(instance), mode),
          m_cancel(Provider(), [this](const Meta_information& meta) { return Cancel(meta); }),
          m_read(Provider(), [this](const Meta_information& meta) { return Read(meta); }) {}

    virtual nuva::com::Future<void> Cancel(const Meta_information& meta) = 0;
    virtual nuva::com::Future<Did_15f0::Read::Output> Read(const Meta_information& meta) = 0;

private:
    ara::com::internal::skeleton::Skeleton_method<Did_15f0::Cancel> m_cancel;
    ara::com::internal::skeleton::Skeleton_method<Did_15f0::Read> m_read;
};

// Answers Read with the flags 0 0 1 0, or with UDSServiceFailed 0x31 when told to refuse.
class Did_15f0_provider : public Did_15f0_skeleton {
public:
    Did_15f0_provider()
        : Did_15f0_skeleton(nuva::com::runtime::Instance_id("1"),
                            rin::com::cpp_binding::Method_call_processing_mode::parallel) {}
    // Stops the offer while this class's Read and Cancel are still in place. Once this destructor
    // is done, a virtual call would meet the skeleton's pure functions.
    ~Did_15f0_provider() override { StopOfferService(); }

    nuva::com::Future<void> Cancel(const Meta_information&) override {
        nuva::com::Promise<void> promise;
        promise.set_value();
        return promise.get_future();
    }
    nuva::com::Future<Did_15f0::Read::Output> Read(const Meta_information&) override {
        nuva::com::Promise<Did_15f0::Read::Output> promise;
        // Read once per call, so a change applies to calls that come after it. The error is stored
        // in the promise, not thrown out of Read.
        if (refuse) {
            promise.set_exception(std::make_exception_ptr(UDSServiceFailed(0x31)));
        } else {
            Did_15f0::Read::Output output;
            output.flag2 = 1;
            promise.set_value(output);
        }
        return promise.get_future();
    }

    // Atomic because a test may set it from its own thread while Read runs on another, and calls
    // are handled in parallel mode.
    std::atomic<bool> refuse{false};
};

}  // namespace pnc::test_service
