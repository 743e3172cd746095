// The certificate store "cdn" in a process of its own, for the benchmarks
// that measure it from a fresh start: it reads its configuration from
// PNC_ETC_DIR as pnc-app's store does, writes the port it serves on as one
// line to its standard output, and serves until its standard input ends.
#include <iostream>
#include <memory>

#include "zorn_model/cdn/CCDNService.h"

int main() {
    const auto service = std::make_shared<pnc::pnc_zorn::cdn::CCDNService>();
    service->StartServer();
    std::cout << service->GetCdnZornServer()->GetAbsoluteUri().GetPort() << std::endl;
    for (char ignored; std::cin.get(ignored);) {
    }
    service->StopServer();
    return 0;
}
