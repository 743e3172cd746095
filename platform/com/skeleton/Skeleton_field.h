#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/com/Com_log.h"
#include "platform/com/binding/Field_traits.h"
#include "platform/com/future/Future.h"
#include "platform/com/serialization/Serializer.h"
#include "platform/com/skeleton/Service_provider.h"

namespace ara::com::internal::skeleton {

// A field of a skeleton, for the field description `Field` (FieldType; Get
// with method_id; Notify with event_id; Set with method_id when settable).
template <typename Field>
class Skeleton_field {
public:
    using FieldType = typename Field::FieldType;

    explicit Skeleton_field(rin::com::someip::Service_provider& provider) : m_provider(provider) {
        provider.AddEvent(Field::Notify::event_id, true);
        provider.AddFieldGetter(Field::Get::method_id, Field::Notify::event_id);
        if constexpr (rin::com::cpp_binding::Has_setter<Field>::value) {
            provider.AddMethod(Field::Set::method_id);
        }
    }
    // The skeleton is going away: nothing may reach its handlers any more.
    ~Skeleton_field() { m_provider.StopOffer(); }
    Skeleton_field(const Skeleton_field&) = delete;
    Skeleton_field& operator=(const Skeleton_field&) = delete;

    // Makes `value` the field's value and sends it to the subscribers of the notifier. Returns at once,
    // whatever the subscribers do. A value that cannot be serialised is logged and changes nothing.
    void Update(const FieldType& value) {
        rin::com::someip::serialization::Serializer writer;
        try {
            writer.Write(value);
        } catch (const std::exception& error) {
            rin::com::ComLog().LogError() << "Skeleton_field: value of event " << Field::Notify::event_id
                                          << " cannot be serialised: " << error.what();
            return;
        }
        m_provider.UpdateField(Field::Notify::event_id, writer.TakeBytes());
    }

    // Get requests are answered with the handler's value instead of the field's value.
    void RegisterGetHandler(std::function<nuva::com::Future<FieldType>()> handler) {
        m_provider.SetMethodHandler(Field::Get::method_id,
                                    [handler = std::move(handler)](const std::vector<std::uint8_t>&,
                                                                   const rin::com::someip::Reply_channel& reply) {
                                        reply.Complete(handler());
                                    });
    }

    // A set request is answered with the value of the handler's future; the field's value and its
    // subscribers are left alone (the handler calls Update when it wants that).
    template <typename F = Field>
    void RegisterSetHandler(std::function<nuva::com::Future<FieldType>(const FieldType&)> handler) {
        static_assert(rin::com::cpp_binding::Has_setter<F>::value, "this field has no setter");
        m_provider.SetMethodHandler(F::Set::method_id,
                                    [handler = std::move(handler)](const std::vector<std::uint8_t>& payload,
                                                                   const rin::com::someip::Reply_channel& reply) {
                                        FieldType requested{};
                                        if (reply.DecodeRequest(payload, requested)) {
                                            reply.Complete(handler(requested));
                                        }
                                    });
    }

private:
    rin::com::someip::Service_provider& m_provider;
};

// The name generated skeletons declare their fields with.
template <typename F>
using Field = Skeleton_field<F>;

}  // namespace ara::com::internal::skeleton
