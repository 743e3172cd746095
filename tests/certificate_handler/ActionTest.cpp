#include "tests/certificate_handler/ActionTest.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace pnc::action_test {

ActionTest::ActionTest() {
    Proxy::instance().ResetResources();
    Proxy::instance().SetResourcesRef(journaling_wrapper, credential_store);
}

ActionTest::~ActionTest() { Proxy::instance().ResetResources(); }

void ActionTest::UseWrongPin() {
    const std::string pin = token.Pin();
    const std::string wrong(pin.size(), pin[0] == '1' ? '2' : '1');
    const std::string path = token.Directory() + "/wrong.pin";
    std::ofstream(path) << wrong;
    ::chmod(path.c_str(), 0600);
    // FreshToken restores the variable when it ends.
    ::setenv("PNC_TOKEN_PIN_FILE", path.c_str(), 1);
}

}  // namespace pnc::action_test
