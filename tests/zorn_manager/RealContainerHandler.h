#pragma once

#include <memory>

#include "common/Base64.h"
#include "common/BotanWrapper.h"
#include "common/JsonParser.h"
#include "common/NlohmannWrapper.h"
#include "zorn_manager/ContainerHandler.h"

namespace pnc::test {

// The container handler as pnc-app makes it, over the real Base64 and JSON coders.
inline std::shared_ptr<pnc_service::pnc_service_container_handler::ContainerHandler> MakeContainerHandler() {
    return std::make_shared<pnc_service::pnc_service_container_handler::ContainerHandler>(
        std::make_shared<pnc_common::Base64>(std::make_shared<pnc_common::BotanWrapper>()),
        std::make_shared<pnc_common::JsonParser>(std::make_shared<pnc_common::NlohmannWrapper>()));
}

}  // namespace pnc::test
