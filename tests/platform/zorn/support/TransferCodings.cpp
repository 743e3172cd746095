/*
 * Builds a table of request header fields, each with the status a server answers: a coding before
 * chunked gives 501, a malformed order or a length beside it gives 400.
 */
#include "tests/platform/zorn/support/TransferCodings.h"

namespace zorn::test {

// `lengthField` is spliced in unchanged, so it must bring its own CRLF; without it the row that
// puts it first would run into the Transfer-Encoding line.
std::vector<TransferCodingCase> RefusedTransferCodings(const std::string& lengthField) {
    return {
        {"chunked, gzip", "Transfer-Encoding: chunked, gzip\r\n", 400},
        {"gzip, chunked", "Transfer-Encoding: gzip, chunked\r\n", 501},
        {"identity", "Transfer-Encoding: identity\r\n", 400},
        {"gzip and chunked in two fields", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", 501},
        {"chunked in two fields", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", 400},
        {"Content-Length, then chunked", lengthField + "Transfer-Encoding: chunked\r\n", 400},
        {"chunked, then Content-Length", "Transfer-Encoding: chunked\r\n" + lengthField, 400},
        {"identity, then Content-Length", "Transfer-Encoding: identity\r\n" + lengthField, 400},
        {"gzip, chunked, then Content-Length", "Transfer-Encoding: gzip, chunked\r\n" + lengthField, 400},
    };
}

}  // namespace zorn::test
