#pragma once

#include <cstdint>

namespace pnc::pnc_diag_utilities {

// The outcome of a DTC's test; every value other than TEST_PASSED counts as failed.
enum class TestResult : std::uint8_t {
    TEST_FAILED = 0,
    TEST_PASSED = 1,
};

}  // namespace pnc::pnc_diag_utilities
