/*
 * Returns the kept PIN while the settings name the same non-empty source, and otherwise reads it
 * and replaces the kept one.
 */
#include "crypto/TokenPin.h"

#include <botan/mem_ops.h>

#include <stdexcept>

#include "platform/settings/Settings.h"

namespace pnc::pnc_common {

const Botan::secure_vector<std::uint8_t>& TokenPin::Get() {
    const std::string source = platform::Settings::TokenPinSource();
    if (!m_source.empty() && source == m_source) {
        return m_pin;
    }
    std::string error;
    auto pin = platform::Settings::TokenPin(error);
    if (!pin) {
        throw std::runtime_error(error);
    }
    m_pin.assign(pin->begin(), pin->end());
    // The settings' copy goes at once.
    Botan::secure_scrub_memory(pin->data(), pin->size());
    // Noted only after the PIN is stored, so a failed read is tried again.
    m_source = source;
    return m_pin;
}

}  // namespace pnc::pnc_common
