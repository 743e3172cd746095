#pragma once

#include <string>

#include "platform/zorn/server/ServerService.h"
#include "zorn_model/descriptions/DescriptionTexts.h"

namespace zorn::server {

// Base of the generated service classes: a service at its path with the nil
// Uuid, its bare description in the field "description" and its whole parsed
// description attached as its spec. It installs no callback.
class DescribedService : public zorn::ServerService {
protected:
    DescribedService(const std::string& path, std::string name, const DescriptionTexts& texts);
};

}  // namespace zorn::server
