/*
 * Carries out get, set, subscribe and call against one service and turns each outcome into printed
 * lines and an exit status. Each operation first resolves its name through the description,
 * falling back to a number when the name is not described. Requests are then encoded and go
 * through one shared call-and-wait step, while a subscription waits on a counting sink. Results of
 * both kinds end in the same printing step, which decodes by type name or falls back to hex.
 * Values and reported error codes go to the printer, explanations to standard error.
 */
#include "tools/pnc-someip/Service_client.h"

#include <condition_variable>
#include <future>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "platform/com/binding/Communication_error.h"
#include "platform/settings/Settings.h"
#include "tools/pnc-someip/Text_form.h"
#include "tools/pnc-someip/Value_codec.h"

namespace pnc::someip_tool {
namespace {

using rin::com::someip::Call_result;
using rin::com::someip::Return_code;

// Hands every sample of one subscribed event on and counts them.
class Counting_sink : public rin::com::someip::Event_sink {
public:
    Counting_sink(std::function<void(const std::vector<std::uint8_t>&)> onSample, std::function<void()> onAcknowledged)
        : m_onSample(std::move(onSample)), m_onAcknowledged(std::move(onAcknowledged)) {}

    // The sample is handed on before it is counted, so once WaitFor sees the count reached, those
    // samples have been printed. The callback runs outside the lock and does not hold up the
    // waiter.
    void Receive(const std::vector<std::uint8_t>& sample) override {
        m_onSample(sample);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_samples;
        m_changed.notify_all();
    }
    void Acknowledged() override { m_onAcknowledged(); }

    // The predicate is tested before sleeping, so samples that arrived earlier count and a count
    // of 0 returns at once. The limit covers all samples together, not each one.
    bool WaitFor(long count, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_samples >= count; });
    }

private:
    std::function<void(const std::vector<std::uint8_t>&)> m_onSample;
    std::function<void()> m_onAcknowledged;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_samples = 0;
};

}  // namespace

// The description may be null, and then everything goes by number and hex. Description and printer
// are kept by pointer and reference, so both must outlive the client.
Service_client::Service_client(const rin::com::someip::Service_handle& handle, const Service_description* description,
                               Line_printer& printer, std::chrono::milliseconds waitLimit)
    : m_consumer(rin::com::someip::Service_consumer::Create(handle)),
      m_description(description),
      m_printer(printer),
      m_waitLimit(waitLimit) {}

// Turns the parser's exception into an empty result, so that each operation can print its own
// message for a name that is neither described nor a number.
std::optional<std::uint16_t> Service_client::NumberOf(const std::string& text) {
    try {
        return static_cast<std::uint16_t>(Text_form::ParseNumber(text, 2));
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> Service_client::CallAndWait(std::uint16_t methodId,
                                                                     std::vector<std::uint8_t> payload, int& status) {
    // Shared with the completion, which may come after this wait has given up.
    auto promise = std::make_shared<std::promise<Call_result>>();
    auto result = promise->get_future();
    // Failure is the default: the error paths below return with 1 untouched, and only a timeout or
    // success overwrites it.
    status = 1;
    try {
        m_consumer->Call(methodId, std::move(payload),
                         [promise](Call_result outcome) { promise->set_value(std::move(outcome)); });
    } catch (const rin::com::cpp_binding::Communication_error& error) {
        m_printer.Print(std::string("error ") + rin::com::someip::ReturnCodeName(error.Code()));
        std::cerr << "pnc-someip: " << error.what()
                  << (error.Code() == Return_code::E_NOT_REACHABLE ? WhereTried() : std::string()) << std::endl;
        return std::nullopt;
    }
    // The layer completes every call, at the latest after the deployment's timeout; the tool's own limit
    // may be shorter.
    if (result.wait_for(m_waitLimit) != std::future_status::ready) {
        std::cerr << "pnc-someip: no answer within " << m_waitLimit.count() << " ms" << std::endl;
        status = kTimedOut;
        return std::nullopt;
    }
    Call_result outcome = result.get();
    if (outcome.code == Return_code::E_OK) {
        status = 0;
        return std::move(outcome.payload);
    }
    // An E_NOT_OK with a payload is an application error: the first byte is its code and the rest
    // its data. Payload 05 AB prints code 5, then the single byte AB in hex. An empty payload
    // falls through to the plain return code.
    if (outcome.code == Return_code::E_NOT_OK && !outcome.payload.empty()) {
        m_printer.Print("error application " + std::to_string(outcome.payload.front()) + " " +
                        Text_form::Hex(outcome.payload.data() + 1, outcome.payload.size() - 1));
    } else {
        m_printer.Print("error " + rin::com::someip::ReturnCodeName(outcome.code));
    }
    return std::nullopt;
}

// Appended only to the message for E_NOT_REACHABLE. A tcp endpoint is named by its text; otherwise
// the socket path depends on the runtime directory, so that is shown as well.
std::string Service_client::WhereTried() const {
    const auto& endpoint = m_consumer->Handle().Deployment().endpoint;
    if (endpoint.GetKind() == rin::com::someip::Endpoint::Kind::tcp) {
        return "; tried " + endpoint.Text();
    }
    return "; tried the socket " + endpoint.Path() + " in PNC_RUNTIME_DIR (" + pnc::platform::Settings::RuntimeDir() +
           "): give the tool the PNC_RUNTIME_DIR of the process it talks to";
}

// A non-empty type comes from m_description, so the description is not null when the codec is
// built.
void Service_client::PrintValue(const std::string& label, const std::string& type, const std::vector<std::uint8_t>& bytes) {
    if (type.empty()) {
        m_printer.Print(label + " hex " + Text_form::Hex(bytes));
        return;
    }
    std::vector<std::string> texts;
    try {
        texts = Value_codec(*m_description).DecodeValue(type, bytes);
    } catch (const std::exception& error) {
        m_printer.Print(label + " undecodable (" + error.what() + ") hex " + Text_form::Hex(bytes));
        return;
    }
    // The type decides the form, not the number of texts: a vector with one element still prints
    // as "[0]", and an empty one gets a line of its own.
    if (type.rfind("vector<", 0) != 0) {
        m_printer.Print(label + " " + texts.front());
    } else if (texts.empty()) {
        m_printer.Print(label + " empty");
    } else {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            m_printer.Print(label + "[" + std::to_string(i) + "] " + texts[i]);
        }
    }
}

// A described service also accepts a number here when no field has that name; the value is then
// printed in hex because no type is known.
int Service_client::Get(const std::string& field) {
    const Field_description* description = m_description ? m_description->Field(field) : nullptr;
    const auto methodId = description ? std::optional<std::uint16_t>(description->getMethod) : NumberOf(field);
    if (!methodId) {
        std::cerr << "pnc-someip: no field " << field << std::endl;
        return 1;
    }
    int status = 0;
    const auto value = CallAndWait(*methodId, {}, status);
    if (!value) {
        return status;
    }
    PrintValue(field, description ? description->type : std::string(), *value);
    return 0;
}

// Encoding and hex parsing happen before anything is sent, and what they throw is not caught here,
// so malformed input reaches the caller as an exception with no request made.
int Service_client::Set(const std::string& field, const std::vector<std::string>& elements) {
    const Field_description* description = m_description ? m_description->Field(field) : nullptr;
    std::optional<std::uint16_t> methodId;
    std::vector<std::uint8_t> payload;
    if (description) {
        if (!description->setMethod) {
            std::cerr << "pnc-someip: field " << field << " has no setter" << std::endl;
            return 1;
        }
        methodId = description->setMethod;
        payload = Value_codec(*m_description).EncodeValue(description->type, elements);
    } else {
        methodId = NumberOf(field);
        if (!methodId || elements.size() > 1) {
            std::cerr << "pnc-someip: a service without description takes a method number and one hex payload"
                      << std::endl;
            return 1;
        }
        payload = elements.empty() ? std::vector<std::uint8_t>{} : Text_form::ParseHex(elements.front());
    }
    int status = 0;
    const auto answer = CallAndWait(*methodId, std::move(payload), status);
    if (!answer) {
        return status;
    }
    PrintValue(field, description ? description->type : std::string(), *answer);
    return 0;
}

// Fields are searched before events, so a field hides an event of the same name. With a bare
// number `type` stays empty and samples print in hex.
int Service_client::Subscribe(const std::string& fieldOrEvent, long count) {
    std::optional<std::uint16_t> eventNumber;
    std::string type;
    if (const Field_description* field = m_description ? m_description->Field(fieldOrEvent) : nullptr) {
        eventNumber = field->notifyEvent;
        type = field->type;
    } else if (const Event_description* event = m_description ? m_description->Event(fieldOrEvent) : nullptr) {
        eventNumber = event->id;
        type = event->type;
    } else {
        eventNumber = NumberOf(fieldOrEvent);
    }
    if (!eventNumber) {
        std::cerr << "pnc-someip: no field or event " << fieldOrEvent << std::endl;
        return 1;
    }
    // The callbacks capture `type` and the name by reference, and the sink itself lives on this
    // stack frame.
    Counting_sink sink([&](const std::vector<std::uint8_t>& sample) { PrintValue(fieldOrEvent, type, sample); },
                       [&] { m_printer.Print("subscribed " + fieldOrEvent); });
    m_consumer->Subscribe(*eventNumber, sink);
    const bool complete = sink.WaitFor(count, m_waitLimit);
    // The subscription must end before either return, since the sink it was given is destroyed
    // there.
    m_consumer->Unsubscribe(*eventNumber);
    if (!complete) {
        std::cerr << "pnc-someip: fewer than " << count << " samples within " << m_waitLimit.count() << " ms" << std::endl;
        return kTimedOut;
    }
    return 0;
}

int Service_client::Call(const std::string& method, const std::vector<std::string>& arguments) {
    const Method_description* description = m_description ? m_description->Method(method) : nullptr;
    std::optional<std::uint16_t> methodId;
    std::vector<std::uint8_t> payload;
    if (description) {
        methodId = description->id;
        payload = Value_codec(*m_description).EncodeArguments(description->arguments, arguments);
    } else {
        methodId = NumberOf(method);
        if (!methodId || arguments.size() > 1) {
            std::cerr << "pnc-someip: a service without description takes a method number and one hex payload"
                      << std::endl;
            return 1;
        }
        payload = arguments.empty() ? std::vector<std::uint8_t>{} : Text_form::ParseHex(arguments.front());
    }
    int status = 0;
    const auto reply = CallAndWait(*methodId, std::move(payload), status);
    if (!reply) {
        return status;
    }
    // The described output decides, not the reply's length: a method described without one prints
    // "done", while an undescribed one prints its reply in hex.
    if (description && description->output.empty()) {
        m_printer.Print(method + " done");
    } else {
        PrintValue(method, description ? description->output : std::string(), *reply);
    }
    return 0;
}

}  // namespace pnc::someip_tool
