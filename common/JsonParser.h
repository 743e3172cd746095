#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/JsonParserInterface.h"
#include "common/NlohmannInterface.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_common {

// Reads the header and payload of root CA containers and writes the header of
// the vehicle CSR container. Safe to use from several threads: the calls
// share one document, which GetValues holds for its whole run.
class JsonParser : public JsonParserInterface {
public:
    explicit JsonParser(std::shared_ptr<NlohmannInterface> wrapper);

    // Uses only "alg" (first value), "ecuid" (first value) and "x5c" (all
    // values); each of them that is looked up and missing is added to
    // `values` with no value. Writes {"alg":..,"ecuid":..,"x5c":[..]} without
    // whitespace, every value JSON-escaped. A value that is not UTF-8 cannot
    // be JSON text: the result is then empty and an error is logged.
    std::string CreateJson(std::map<std::string, std::vector<std::string>>& values) override;
    std::vector<std::vector<std::string>> GetValues(const std::string& json,
                                                    const std::vector<std::string>& keys) override;

private:
    ara::log::Logger& m_logger;
    std::shared_ptr<NlohmannInterface> m_wrapper;
    std::mutex m_document_mutex;
};

}  // namespace pnc::pnc_common
