#include <iostream>
#include <string>
#include <vector>

#include "platform/log/Logging.h"
#include "tools/pnc-exi/PncExiCommand.h"

int main(int argc, char** argv) {
    // Standard error carries the command's own errors; codec log lines only
    // when PNC_LOG_LEVEL asks for them.
    ara::log::InitLogging("PNC", "pnc-exi", ara::log::LogLevel::kOff, ara::log::LogMode::kConsole, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return pnc::tools::PncExiCommand().run(arguments, std::cout, std::cerr);
}
