#pragma once

#include "platform/zorn/server/ServerService.h"

namespace zorn::server::cdn {

// The certificate store service "cdn" at "/cdn", described by its service
// description ("images" and "certificates"; only "certificates" is served).
class Cdn : public zorn::ServerService {
public:
    Cdn();
};

}  // namespace zorn::server::cdn
