#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/proxy/Call_result.h"
#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/proxy/Service_handle.h"
#include "tools/pnc-someip/Line_printer.h"
#include "tools/pnc-someip/Service_description.h"

namespace pnc::someip_tool {

// The tool as a client of one service instance. Values are printed decoded
// when the service is described, else in hex; fields, methods and events of a
// service without description are given by number. Each operation returns the
// exit status: 0 done, 1 failed (the reason printed), kTimedOut the wait ran
// out (no answer, or fewer samples, within the wait limit).
class Service_client {
public:
    static constexpr int kTimedOut = 3;

    Service_client(const rin::com::someip::Service_handle& handle, const Service_description* description,
                   Line_printer& printer, std::chrono::milliseconds waitLimit);

    // Prints the value as "FIELD[i] ELEMENT" lines ("FIELD empty" for an empty vector).
    int Get(const std::string& field);
    // Sets the field to the elements given and prints the answer as Get does.
    int Set(const std::string& field, const std::vector<std::string>& elements);
    // Prints "subscribed NAME" once the service has acknowledged, then each sample as Get does,
    // until `count` samples came or the wait limit passed.
    int Subscribe(const std::string& fieldOrEvent, long count);
    // Prints the reply as "METHOD VALUE", or "METHOD done" for a reply without data.
    int Call(const std::string& method, const std::vector<std::string>& arguments);

private:
    // Issues the call and waits for its end, at most the wait limit; prints "error CODE" (or "error application
    // CODE DATA") and gives nothing, with the exit status, when it failed or the wait ran out.
    std::optional<std::vector<std::uint8_t>> CallAndWait(std::uint16_t methodId, std::vector<std::uint8_t> payload,
                                                         int& status);
    // Where the service was looked for, for the line of an unreachable one: the user's settings may not be
    // the process's.
    std::string WhereTried() const;
    // `type` empty: hex.
    void PrintValue(const std::string& label, const std::string& type, const std::vector<std::uint8_t>& bytes);
    static std::optional<std::uint16_t> NumberOf(const std::string& text);

    std::shared_ptr<rin::com::someip::Service_consumer> m_consumer;
    const Service_description* m_description;
    Line_printer& m_printer;
    std::chrono::milliseconds m_waitLimit;
};

}  // namespace pnc::someip_tool
