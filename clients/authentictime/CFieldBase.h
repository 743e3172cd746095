#pragma once

#include "clients/frame/CFieldBase.h"

namespace pnc::pnc_service::pnc_authentictime_clt {

using CFieldBase = pnc::pnc_service::service_client_frame::CFieldBase;

}  // namespace pnc::pnc_service::pnc_authentictime_clt
