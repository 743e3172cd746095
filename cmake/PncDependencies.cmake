# The Debian packages the libraries build on, as imported targets:
#   pnc::botan, pnc::p11kit (pkcs11.h), nlohmann_json::nlohmann_json,
#   Boost::headers, Boost::serialization, Boost::date_time, Threads::Threads, ${CMAKE_DL_LIBS}
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(PNC_BOTAN REQUIRED IMPORTED_TARGET GLOBAL botan-2)
pkg_check_modules(PNC_P11KIT REQUIRED IMPORTED_TARGET GLOBAL p11-kit-1)
add_library(pnc::botan ALIAS PkgConfig::PNC_BOTAN)
# Only pkcs11.h is wanted from p11-kit; the module itself is loaded with dlopen.
add_library(pnc_p11kit_headers INTERFACE)
target_include_directories(pnc_p11kit_headers INTERFACE ${PNC_P11KIT_INCLUDE_DIRS})
add_library(pnc::p11kit ALIAS pnc_p11kit_headers)
find_package(nlohmann_json 3 REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS serialization date_time)
