#pragma once

#include "platform/zorn/client/Service.h"

namespace zorn::client::privacysetup {

// The consumed "privacysetup" service as the zorn client library finds it in
// a service registry; its resources are added by PrivacysetupClient.
class Privacysetup : public zorn::Service {
public:
    static constexpr const char* kName = "privacysetup";
    static constexpr const char* kPath = "/privacysetup";

    using zorn::Service::Service;
};

}  // namespace zorn::client::privacysetup
