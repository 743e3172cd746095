#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// Root CA slots 1 to 5 of an environment; the value is the array position and
// the bit number in the slot bit set.
enum ECertificateSlotIdx_V2G : std::uint8_t {
    E_CSI_V2G_Slot1 = 0,
    E_CSI_V2G_Slot2 = 1,
    E_CSI_V2G_Slot3 = 2,
    E_CSI_V2G_Slot4 = 3,
    E_CSI_V2G_Slot5 = 4,
};

enum ECertificateSlotIdx_PE : std::uint8_t {
    E_CSI_PE_Slot1 = 0,
    E_CSI_PE_Slot2 = 1,
    E_CSI_PE_Slot3 = 2,
    E_CSI_PE_Slot4 = 3,
    E_CSI_PE_Slot5 = 4,
};

}  // namespace pnc::pnc_utilities
