#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "diagnostics/DiagInterfaceImpl.h"
#include "diagnostics/ErrorsDiagImpl.h"
#include "generated/diag/DataIdentifier.h"
#include "platform/com/future/Promise.h"
#include "platform/log/Logging.h"

namespace pnc::diag::error {

// The provider mechanism that the sixteen data identifiers share: Read copies
// the DID's flags or counters from the published diagnostics component
// through `Getter` (all members under one hold of its data mutex, so a record
// never shows part of a batch), Cancel answers at once with nothing. Both run
// in parallel on the middleware's threads and keep no state.
//
// Without a published component (during its initialisation, after the
// process has released it), Read touches nothing: a flag record answers all
// zero, which is what every flag holds then; a counter record answers
// UDSServiceFailed "conditions not correct", since zero need not be the
// stored count.
template <typename Skeleton, auto Getter>
class ErrorsDiagSkeletonImpl : public Skeleton, public ErrorsDiagImpl {
public:
    using Interface = typename Skeleton::Interface;
    using Record = typename Interface::Read::Output;
    using MetaInformation = orvel::services::diag::MetaInformation;

    static constexpr rin::dm::types::UDSResponseCodeType kConditionsNotCorrect = 0x22;

    ~ErrorsDiagSkeletonImpl() override {
        this->StopOfferService();
        m_logger.LogInfo() << "~" << m_className;
    }

    void ErrorsDiagImpl_OfferService() override { this->OfferService(); }
    void ErrorsDiagImpl_StopOfferService() override { this->StopOfferService(); }

    nuva::com::Future<void> Cancel(const MetaInformation& /*meta*/) override {
        nuva::com::Promise<void> promise;
        promise.set_value();
        return promise.get_future();
    }

    nuva::com::Future<Record> Read(const MetaInformation& /*meta*/) override {
        nuva::com::Promise<Record> promise;
        Record record;
        if (std::shared_ptr<DiagInterfaceImpl> diag = DiagInterfaceImpl::instance()) {
            ReadThrough(*diag, Getter, record);
        } else if constexpr (std::is_same_v<typename Record::MemberType, std::uint16_t>) {
            promise.set_exception(std::make_exception_ptr(typename Interface::UDSServiceFailed(kConditionsNotCorrect)));
            return promise.get_future();
        }
        promise.set_value(record);
        return promise.get_future();
    }

protected:
    // Throws std::invalid_argument when the instance is not deployed.
    ErrorsDiagSkeletonImpl(nuva::com::runtime::Instance_id instance, std::string className)
        : Skeleton(std::move(instance), rin::com::cpp_binding::Method_call_processing_mode::parallel),
          m_className(std::move(className)),
          m_logger(ara::log::CreateLogger("PNC", "PNC DIAG")) {}

private:
    template <typename T>
    struct IsTuple : std::false_type {};
    template <typename... T>
    struct IsTuple<std::tuple<T...>> : std::true_type {};

    // A getter fills either one reference per member or one tuple with an element per member.
    template <typename... Parameters>
    static void ReadThrough(const DiagInterfaceImpl& diag, void (DiagInterfaceImpl::*getter)(Parameters&...) const,
                            Record& record) {
        using First = std::tuple_element_t<0, std::tuple<Parameters...>>;
        if constexpr (sizeof...(Parameters) == 1 && IsTuple<First>::value) {
            static_assert(std::tuple_size_v<First> == Record::kMemberCount, "the getter fills another record");
            First values;
            (diag.*getter)(values);
            std::apply(
                [&record](auto... value) {
                    std::size_t member = 0;
                    ((record.members[member++] = value), ...);
                },
                values);
        } else {
            static_assert(sizeof...(Parameters) == Record::kMemberCount, "the getter fills another record");
            CallWithMembers(diag, getter, record, std::make_index_sequence<sizeof...(Parameters)>());
        }
    }
    template <typename GetterType, std::size_t... Index>
    static void CallWithMembers(const DiagInterfaceImpl& diag, GetterType getter, Record& record,
                                std::index_sequence<Index...>) {
        (diag.*getter)(record.members[Index]...);
    }

    std::string m_className;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::diag::error
