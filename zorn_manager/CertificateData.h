#pragma once

#include <string>

#include "zorn_manager/CertificateType.h"

namespace pnc::pnc_service::ucr {

// One report of an unknown root CA certificate, the bytes as received.
struct CertificateData {
    std::string evseid;
    std::string cert;
    CertificateType type = CertificateType::V2G_ROOT;
};

}  // namespace pnc::pnc_service::ucr
