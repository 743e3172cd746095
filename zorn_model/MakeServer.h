#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "platform/log/Logging.h"
#include "platform/zorn/common/rest/Allocator.h"

namespace pnc::pnc_zorn {

// Makes a zorn server from its name and configuration and builds its service
// tree: `initialisation` when it is set, else the server's InitServices. A
// failure is logged, with the exception's text when `withText`, and gives an
// empty pointer.
template <class Server>
std::shared_ptr<Server> MakeServer(const std::string& name, const std::string& configurationPath,
                                   const std::function<void(Server&)>& initialisation, bool withText,
                                   ara::log::Logger& logger) {
    try {
        auto server = ara::rest::MakeSharedPointer<Server>(ara::rest::GetDefaultAllocator(), name, configurationPath);
        if (initialisation) {
            initialisation(*server);
        } else {
            server->InitServices();
        }
        return server;
    } catch (const std::exception& error) {
        if (withText) {
            logger.LogError() << "Failed to start server: Make for Zorn threw exception: " << error.what();
        } else {
            logger.LogError() << "Failed to start server: Make for Zorn threw exception";
        }
    } catch (...) {
        logger.LogError() << "Failed to start server: Make for Zorn threw exception";
    }
    return nullptr;
}

}  // namespace pnc::pnc_zorn
