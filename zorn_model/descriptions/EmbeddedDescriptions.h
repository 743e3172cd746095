#pragma once

namespace zorn::server::descriptions {

// The service descriptions as their JSON files in this folder hold them; the
// build compiles each file in, so the process carries no file of its own.
const char* PlugAndChargeCertificateAdministrationJson();
const char* FactoryResetJson();
const char* CdnJson();

}  // namespace zorn::server::descriptions
