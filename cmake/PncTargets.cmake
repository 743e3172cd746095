# Shared target helpers: every library, tool, test and benchmark is declared
# through these so that warnings and sanitizers are set in one place.

set(PNC_WARNINGS -Wall -Wextra)

if(PNC_SANITIZE)
  string(REPLACE ";" "," _pnc_san "${PNC_SANITIZE}")
  add_compile_options(-fsanitize=${_pnc_san} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_pnc_san})
  if("undefined" IN_LIST PNC_SANITIZE)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

if(PNC_BUILD_FUZZ)
  # Everything is instrumented for coverage; only the fuzz targets link libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# Aggregates: the ThreadSanitizer pass builds only the concurrency tests, the
# optimised pass only the sweeps and the benchmarks, the fuzz pass only the
# fuzz targets.
add_custom_target(concurrency_tests)
add_custom_target(sweep_tests)
add_custom_target(benchmarks)
add_custom_target(fuzz_targets)

# pnc_library(NAME SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# One static library per folder; includes are rooted at the repository top,
# so headers are included as "platform/log/Logger.h", "exi/BitReader.h", ...
function(pnc_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${PNC_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
endfunction()

# pnc_executable(NAME SOURCES ... [DEPS ...])
function(pnc_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PNC_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# pnc_embedded_text(SOURCE_VARIABLE FILE HEADER FUNCTION)
# A text file compiled in: writes a source that defines FUNCTION (a qualified
# name declared in HEADER as `const char* FUNCTION();`) to give FILE's text,
# and sets SOURCE_VARIABLE to that source's path. Editing FILE configures the
# build again.
function(pnc_embedded_text source_variable file header function)
  get_filename_component(stem ${file} NAME_WE)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${stem}Text.cpp)
  file(RELATIVE_PATH origin ${PROJECT_SOURCE_DIR} ${file})
  file(READ ${file} PNC_EMBEDDED_TEXT)
  file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [=[
// Made by CMake from @origin@; edit that file.
#include "@header@"

const char* @function@() {
    return R"pnc_text(@PNC_EMBEDDED_TEXT@)pnc_text";
}
]=])
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  set(${source_variable} ${source} PARENT_SCOPE)
endfunction()

# pnc_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT seconds] [EACH_CASE])
# A program runs its cases in one process, as one test of ctest: a sanitized
# program takes a good part of a second to start and to look for leaks as it
# ends, which its cases share. With EACH_CASE each case is a test of its own,
# run in a process of its own, so that the long cases of a program spread
# over the cores; TIMEOUT is then each case's.
# Tests labelled "concurrency" run a second time under ThreadSanitizer.
# Tests labelled "sweep" are the exhaustive sweeps of credential changes,
# which start the process or the token hundreds of times: a tree configured
# with PNC_SWEEP_TESTS off (the sanitizer pass of scripts/test) neither builds
# nor lists them, and the optimised pass builds them through sweep_tests; so
# it does the tests labelled "minutes", which follow a peer for minutes.
# Tests run with the repository's tests/data folder as PNC_TEST_DATA; the
# product's configuration folder is PNC_ETC_SOURCE_DIR.
function(pnc_test name)
  cmake_parse_arguments(ARG "EACH_CASE" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PNC_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    PNC_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    PNC_ETC_SOURCE_DIR="${PROJECT_SOURCE_DIR}/etc"
    PNC_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
    $<TARGET_NAME_IF_EXISTS:beast_request>)
  if("thread" IN_LIST PNC_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/TsanStartup.cpp)
  endif()
  if("sweep" IN_LIST ARG_LABELS OR "minutes" IN_LIST ARG_LABELS)
    if(NOT PNC_SWEEP_TESTS)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      return()
    endif()
    add_dependencies(sweep_tests ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if("concurrency" IN_LIST ARG_LABELS)
    add_dependencies(concurrency_tests ${name})
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_EACH_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${properties})
  endif()
endfunction()

# pnc_benchmark(NAME SOURCES ... [DEPS ...])
function(pnc_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PNC_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    PNC_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    PNC_ETC_SOURCE_DIR="${PROJECT_SOURCE_DIR}/etc"
    PNC_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks ${name})
endfunction()

# pnc_fuzzer(NAME SOURCES ... [DEPS ...]): a libFuzzer target, built only when
# PNC_BUILD_FUZZ is on. Seeds are read from tests/data/fuzz/NAME.
function(pnc_fuzzer name)
  if(NOT PNC_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PNC_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(fuzz_targets ${name})
  set_property(GLOBAL APPEND PROPERTY PNC_FUZZ_TARGETS "$<TARGET_FILE:${name}>")
endfunction()
