#pragma once

// The shape that the sixteen diagnostic data-identifier interfaces share: two
// methods, Cancel (0) and Read (1, answering the DID's record), the application
// error of Read, UDSServiceFailed (code 2), and the skeleton a provider derives
// from. Each d_XXXX folder names one interface and gives its record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "generated/Method_without_application_errors.h"
#include "platform/com/binding/Application_error_exception.h"
#include "platform/com/binding/Method_call_processing_mode.h"
#include "platform/com/diagnostics/Dm_types.h"
#include "platform/com/future/Future.h"
#include "platform/com/runtime/Instance_id.h"
#include "platform/com/skeleton/Skeleton.h"
#include "platform/com/skeleton/Skeleton_method.h"

namespace orvel::services::diag {

// The request's meta information; the providers do not look at it.
using MetaInformation = std::map<std::string, std::string>;

// A data identifier's record: Count unsigned members of one width, on the
// wire one after the other, big-endian, with nothing between them.
template <typename Member, std::size_t Count>
struct DataIdentifierRecord {
    using MemberType = Member;
    static constexpr std::size_t kMemberCount = Count;

    std::array<Member, Count> members{};

    template <typename Visitor>
    void visit(Visitor&& visitor) {
        for (auto& member : members) {
            visitor(member);
        }
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        for (const auto& member : members) {
            visitor(member);
        }
    }
};

// What UDSServiceFailed of every interface shares: the UDS response code,
// carried as the error's only byte.
class UDSServiceFailedBase : public rin::com::cpp_binding::Application_error_exception {
public:
    static constexpr std::uint8_t kErrorCode = 2;

    explicit UDSServiceFailedBase(rin::dm::types::UDSResponseCodeType responseCode);
    // The response code is the payload's first byte; throws std::out_of_range
    // "Read beyond the end of the data buffer" for an empty payload.
    explicit UDSServiceFailedBase(const std::vector<std::uint8_t>& payload);

    std::uint8_t error() const override;
    // Writes the response code, one byte.
    void serialize(rin::com::someip::serialization::Serializer& serializer) const override;

private:
    rin::dm::types::UDSResponseCodeType m_responseCode;
};

// The interface description of one data identifier.
template <const char* InterfaceName, const char* ServiceName, typename Record>
struct DataIdentifier {
    static constexpr const char* service_name = ServiceName;

    class UDSServiceFailed : public UDSServiceFailedBase {
    public:
        using UDSServiceFailedBase::UDSServiceFailedBase;
        // The interface's name, "::UDSServiceFailed::" and the error code.
        const char* what() const noexcept override {
            static const std::string text =
                std::string(InterfaceName) + "::UDSServiceFailed::" + std::to_string(kErrorCode);
            return text.c_str();
        }
    };

    struct Cancel : Method_without_application_errors {
        static constexpr std::uint16_t method_id = 0;
        using Arguments = std::tuple<MetaInformation>;
        using Output = void;
    };

    struct Read {
        static constexpr std::uint16_t method_id = 1;
        using Arguments = std::tuple<MetaInformation>;
        using Output = Record;
        // UDSServiceFailed for its code (an empty payload throws std::out_of_range); nothing for other codes.
        static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t code,
                                                                  const std::vector<std::uint8_t>& payload) {
            return code == UDSServiceFailed::kErrorCode ? std::make_exception_ptr(UDSServiceFailed(payload)) : nullptr;
        }
    };
};

// The skeleton of one data identifier: dispatches method 0 to Cancel and 1 to
// Read. A derived provider stops offering in its own destructor.
template <typename InterfaceDescription>
class DataIdentifierSkeleton : public ara::com::internal::skeleton::Skeleton<InterfaceDescription> {
public:
    using Interface = InterfaceDescription;

    // Throws std::invalid_argument when the instance is not deployed.
    DataIdentifierSkeleton(nuva::com::runtime::Instance_id instance,
                           rin::com::cpp_binding::Method_call_processing_mode mode)
        : ara::com::internal::skeleton::Skeleton<Interface>(std::move(instance), mode),
          m_cancel(this->Provider(), [this](const MetaInformation& meta) { return Cancel(meta); }),
          m_read(this->Provider(), [this](const MetaInformation& meta) { return Read(meta); }) {}

    virtual nuva::com::Future<void> Cancel(const MetaInformation& meta) = 0;
    virtual nuva::com::Future<typename Interface::Read::Output> Read(const MetaInformation& meta) = 0;

private:
    ara::com::internal::skeleton::Skeleton_method<typename Interface::Cancel> m_cancel;
    ara::com::internal::skeleton::Skeleton_method<typename Interface::Read> m_read;
};

}  // namespace orvel::services::diag
