// Feeds a Brant container, as the backend uploads it to the store, to the
// product's container codec (the three URL-safe Base64 parts, the header and
// payload JSON, the signer chain and root CA certificates, the signature)
// and to what `pnc-brant show` reads of it (header and payload, the first
// signer's key, the signature check). The codec must end in a status and
// never throw; the tool's reader in a report or in its refusal.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "common/Base64.h"
#include "common/BotanWrapper.h"
#include "common/JsonParser.h"
#include "common/NlohmannWrapper.h"
#include "fuzz/QuietLogs.h"
#include "tools/pnc-brant/ContainerReport.h"
#include "zorn_manager/ContainerHandler.h"

namespace {

using pnc::pnc_service::pnc_service_container_handler::ContainerHandler;

ContainerHandler& Codec() {
    static ContainerHandler codec(
        std::make_shared<pnc::pnc_common::Base64>(std::make_shared<pnc::pnc_common::BotanWrapper>()),
        std::make_shared<pnc::pnc_common::JsonParser>(std::make_shared<pnc::pnc_common::NlohmannWrapper>()));
    return codec;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pnc::fuzz::QuietLogs("Brant container fuzzing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string container(data, data + size);
    static_cast<void>(Codec().ExtractData(container));
    try {
        static_cast<void>(pnc::brant::ContainerReport::Of(container));
    } catch (const std::exception&) {
        // The tool says what it cannot read.
    }
    return 0;
}
