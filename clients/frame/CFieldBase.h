#pragma once

namespace pnc::pnc_service::service_client_frame {

// Base of the field objects of the AuthenticTime and Immobilizer clients (each
// client names it in its own namespace): what the client asks of every field.
class CFieldBase {
public:
    virtual ~CFieldBase() = default;
    // Subscribes the field's notifier; failures are logged, never thrown.
    virtual void SubscribeToNotifier() = 0;
    virtual bool HasGetter() const = 0;
    virtual bool HasSetter() const = 0;
    virtual bool HasNotifier() const = 0;
};

}  // namespace pnc::pnc_service::service_client_frame
