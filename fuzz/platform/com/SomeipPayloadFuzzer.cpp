// Feeds arbitrary bytes to what a peer controls: the message framer and the
// payload decoders of a TLV record vector and of a fixed-layout record. Every
// input must end in a value or a clean refusal.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/com/serialization/Deserializer.h"
#include "platform/com/transport/Message_framer.h"
#include "tests/platform/com/TestService.h"

namespace {

template <typename T>
void Decode(const std::uint8_t* data, std::size_t size) {
    T value{};
    try {
        rin::com::someip::serialization::Deserializer reader(data, size);
        reader.Read(value);
    } catch (const std::exception&) {
        // A refusal is a fine outcome.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decode<std::vector<pnc::test_service::DT_record>>(data, size);
    Decode<pnc::test_service::Counters>(data, size);
    Decode<std::map<std::string, std::string>>(data, size);

    rin::com::someip::Message_framer framer(4096);
    std::vector<rin::com::someip::Message> messages;
    std::string error;
    framer.Feed(data, size, messages, error);
    return 0;
}
