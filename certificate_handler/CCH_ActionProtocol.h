#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// What every action keeps besides its inputs: whether it ran, the result it
// gave, its one-byte error code with the table of code texts, and the action
// line ("<line text><code text>") on the action's own logger.
class CCH_ActionProtocol {
public:
    static constexpr std::uint8_t kNoError = 0;
    static constexpr std::uint8_t kNotYetExecuted = 1;

    // `code_texts` and `line_text` must outlive the protocol (constant tables).
    template <std::size_t N>
    CCH_ActionProtocol(const char* const (&code_texts)[N], const char* line_text, ara::log::Logger& logger)
        : m_code_texts(code_texts), m_code_count(N), m_line_text(line_text), m_logger(logger) {}

    bool Executed() const { return m_executed; }
    bool Result() const { return m_result; }
    std::uint8_t ErrorCode() const { return m_error_code; }
    ara::log::Logger& Logger() const { return m_logger; }

    // "unknow err" for a code beyond the table.
    std::string CodeText(std::uint8_t code) const;
    // Sets the code and writes the action line with its text.
    void Report(std::uint8_t code);

    // The frame of Execute: once executed, the stored result; otherwise the
    // checks (which report their own code), then the work, which runs only
    // when the checks passed. Success sets ACT_NO_ERROR and writes the line;
    // a failure leaves the code as the checks or the work left it.
    template <typename Checks, typename Work>
    bool Run(Checks&& checks, Work&& work) {
        if (m_executed) {
            return m_result;
        }
        m_result = checks() && work();
        if (m_result) {
            Report(kNoError);
        }
        m_executed = true;
        return m_result;
    }

    // Reports the code of the first check that failed; true when none did.
    // A check is a pair of `failed` and `code`.
    template <typename Check, std::size_t N>
    bool Passes(const Check (&checks)[N]) {
        for (const auto& check : checks) {
            if (check.failed) {
                Report(check.code);
                return false;
            }
        }
        return true;
    }

    // True when every element is present and at most `max_size` octets long;
    // otherwise reports `void_code` or `size_code` for the first that is not.
    template <typename Elements>
    bool ElementsFit(const Elements& elements, std::size_t max_size, std::uint8_t void_code, std::uint8_t size_code) {
        for (const auto& element : elements) {
            if (element.empty() || element.size() > max_size) {
                Report(element.empty() ? void_code : size_code);
                return false;
            }
        }
        return true;
    }

    // Makes the action executable again; the error code stays.
    void Rearm() {
        m_executed = false;
        m_result = false;
    }

private:
    const char* const* m_code_texts;
    std::size_t m_code_count;
    const char* m_line_text;
    ara::log::Logger& m_logger;
    bool m_executed = false;
    bool m_result = false;
    std::uint8_t m_error_code = kNotYetExecuted;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
