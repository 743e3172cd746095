#pragma once

#include "platform/com/binding/Field_traits.h"
#include "platform/com/future/Future.h"
#include "platform/com/proxy/Call_issuer.h"
#include "platform/com/proxy/Event_receiver.h"
#include "platform/com/serialization/Serializer.h"

namespace ara::com::internal::proxy {

// A field of a proxy, for the field description `Field` (FieldType; Get with
// method_id and GetApplicationErrorExceptionPtr; Notify with event_id; Set
// like Get when settable): its notifier's subscription side, Get and Set.
template <typename Field>
class Proxy_field : public Event_receiver<typename Field::FieldType> {
public:
    using FieldType = typename Field::FieldType;

    explicit Proxy_field(rin::com::someip::Service_consumer& consumer)
        : Event_receiver<FieldType>(consumer, Field::Notify::event_id), m_consumer(consumer) {}

    // The field's value. The future always completes: with an error when the instance goes away or
    // does not answer within the deployment's timeout. Throws rin::com::cpp_binding::Communication_error
    // when the request cannot be sent.
    nuva::com::Future<FieldType> Get() {
        return Call_issuer<FieldType>::Issue(m_consumer, Field::Get::method_id, {},
                                             &Field::Get::GetApplicationErrorExceptionPtr);
    }

    // Asks the service to set the field; the future holds the service's answer, and completes like Get's.
    template <typename F = Field>
    nuva::com::Future<FieldType> Set(const FieldType& value) {
        static_assert(rin::com::cpp_binding::Has_setter<F>::value, "this field has no setter");
        rin::com::someip::serialization::Serializer writer;
        writer.Write(value);
        return Call_issuer<FieldType>::Issue(m_consumer, F::Set::method_id, writer.TakeBytes(),
                                             &F::Set::GetApplicationErrorExceptionPtr);
    }

private:
    rin::com::someip::Service_consumer& m_consumer;
};

}  // namespace ara::com::internal::proxy
