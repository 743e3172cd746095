#pragma once

namespace pnc::someip_tool {

// The schema of the services the tool knows without a --schema file (services.json, built in).
const char* BuiltinSchema();

}  // namespace pnc::someip_tool
