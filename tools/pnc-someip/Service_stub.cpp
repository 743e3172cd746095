/*
 * Serves a described service from its schema entry. Run registers every field and event, gives
 * each field its first value, offers the service and then reads commands until quit or the end of
 * the input. Sets arrive in the handlers Run installs, which print the request, store it in echo
 * mode and hand it to Answer, while Follow sends new field values and event samples from the
 * command loop. Both paths share m_provider and m_printer. The description and the printer are
 * held by reference, so they must outlive the stub.
 */
#include "tools/pnc-someip/Service_stub.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "platform/com/runtime/Runtime.h"
#include "tools/pnc-someip/Text_form.h"
#include "tools/pnc-someip/Value_codec.h"

namespace pnc::someip_tool {

using rin::com::someip::Reply_channel;

namespace {

const char* const kSignChallenges = "signChallenges";

}  // namespace

Service_stub::Service_stub(const Service_description& description, const std::string& instance, Answer_mode answers,
                           std::optional<Signature_form> signatures, Line_printer& printer)
    : m_description(description),
      m_instance(instance),
      m_answers(answers),
      m_signatures(signatures),
      m_printer(printer),
      m_provider(description.name, nuva::com::runtime::Instance_id(instance),
                 rin::com::cpp_binding::Method_call_processing_mode::parallel) {
    // The provider is already built at this point, so trouble with the instance shows up before a
    // missing signChallenges field does.
    if (m_signatures && description.Field(kSignChallenges) == nullptr) {
        throw std::invalid_argument("--signature needs a service with a signChallenges field, not " + description.alias);
    }
}

int Service_stub::Run(const std::map<std::string, std::vector<std::string>>& values, std::istream& commands) {
    const Value_codec codec(m_description);
    // Checked before anything is registered, so a misspelt field name ends the run with nothing
    // offered.
    for (const auto& [name, elements] : values) {
        if (m_description.Field(name) == nullptr) {
            throw std::invalid_argument("--value names no field of " + m_description.alias + ": " + name);
        }
    }
    for (const auto& field : m_description.fields) {
        m_provider.AddEvent(field.notifyEvent, true);
        m_provider.AddFieldGetter(field.getMethod, field.notifyEvent);
        const std::string name = field.name;
        if (field.setMethod) {
            m_provider.AddMethod(*field.setMethod);
            // The name, type and event id are captured by value because the handler runs long
            // after this loop iteration; it also uses this, so the stub must live as long as
            // requests can arrive.
            m_provider.SetMethodHandler(*field.setMethod, [this, name, type = field.type, event = field.notifyEvent](
                                                              const std::vector<std::uint8_t>& request,
                                                              const Reply_channel& reply) {
                m_printer.Print("set " + name + " " + Text_form::Hex(request));
                if (m_signatures && name == kSignChallenges) {
                    PrintSignatures(type, request);
                }
                if (m_answers.kind == Answer_mode::Kind::echo) {
                    // As a field does: the value set is kept for the next get and goes to the subscribers.
                    m_provider.UpdateField(event, request);
                }
                Answer(request, reply);
            });
        }
        const auto given = values.find(field.name);
        // A field without a given value is encoded from no texts. That makes an empty vector but
        // throws for every other type, so a non-vector field needs a value before the service can
        // be offered.
        m_provider.UpdateField(field.notifyEvent,
                               codec.EncodeValue(field.type, given == values.end() ? std::vector<std::string>{} : given->second));
    }
    for (const auto& event : m_description.events) {
        m_provider.AddEvent(event.id, false);
    }
    // Comes after the loops so that the first client finds each field with a value and each set
    // method with its handler.
    m_provider.Offer();
    m_printer.Print("offered " + m_description.alias + " " + m_instance);
    std::string line;
    while (std::getline(commands, line)) {
        std::istringstream stream(line);
        std::vector<std::string> words;
        for (std::string word; stream >> word;) {
            words.push_back(word);
        }
        if (words.empty()) {
            continue;
        }
        if (words.front() == "quit") {
            break;
        }
        // A bad command is reported and the loop goes on, so a typing error does not end the
        // service.
        try {
            Follow(words);
        } catch (const std::exception& error) {
            std::cerr << "pnc-someip: " << error.what() << std::endl;
        }
    }
    m_provider.StopOffer();
    return 0;
}

void Service_stub::Follow(const std::vector<std::string>& words) {
    const Value_codec codec(m_description);
    if (words.front() == "update" && words.size() >= 2) {
        const Field_description* field = m_description.Field(words[1]);
        if (field == nullptr) {
            throw std::invalid_argument("no field " + words[1]);
        }
        // "update f a b" passes {"a", "b"}; "update f" passes no elements, which only a vector
        // type accepts.
        m_provider.UpdateField(field->notifyEvent,
                               codec.EncodeValue(field->type, std::vector<std::string>(words.begin() + 2, words.end())));
        m_printer.Print("updated " + field->name);
        return;
    }
    if (words.front() == "send" && words.size() == 3) {
        const Event_description* event = m_description.Event(words[1]);
        if (event == nullptr) {
            throw std::invalid_argument("no event " + words[1]);
        }
        m_provider.SendEvent(event->id, codec.EncodeValue(event->type, {words[2]}));
        m_printer.Print("sent " + event->name);
        return;
    }
    throw std::invalid_argument("unknown command: expected update FIELD [ELEMENT...], send EVENT VALUE or quit");
}

void Service_stub::PrintSignatures(const std::string& type, const std::vector<std::uint8_t>& request) const {
    // Failures end here so that the handler still goes on to store and answer the request.
    try {
        for (const auto& element : Value_codec(m_description).DecodeValue(type, request)) {
            std::vector<std::uint8_t> data;
            // An element without a data member leaves data empty, for which Line gives "signature
            // none".
            for (const auto& [member, value] : Text_form::ParsePairs(element)) {
                if (member == "data") {
                    data = Text_form::ParseHex(value);
                }
            }
            m_printer.Print(m_signatures->Line(data));
        }
    } catch (const std::exception& error) {
        std::cerr << "pnc-someip: the signChallenges value does not decode: " << error.what() << std::endl;
    }
}

void Service_stub::Answer(const std::vector<std::uint8_t>& request, const Reply_channel& reply) const {
    if (m_answers.kind == Answer_mode::Kind::never) {
        return;
    }
    // Holds copies of the request and the reply channel, since with a delay it runs from the
    // timer, after the handler has returned.
    auto send = [kind = m_answers.kind, request, reply] {
        if (kind == Answer_mode::Kind::error) {
            reply.SendError(rin::com::someip::Return_code::E_NOT_OK);
        } else {
            reply.SendResponse(request);
        }
    };
    if (m_answers.delay.count() == 0) {
        send();
    } else {
        rin::com::someip::Runtime::Instance().Timer().Schedule(
            rin::com::someip::Deadline_timer::Clock::now() + m_answers.delay, send);
    }
}

}  // namespace pnc::someip_tool
