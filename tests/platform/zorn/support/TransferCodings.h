#pragma once

#include <string>
#include <vector>

namespace zorn::test {

// A request's framing fields and the status they earn before the body is read.
struct TransferCodingCase {
    const char* name;
    std::string fields;
    int status;
};

// Transfer-Encoding fields a server must refuse: a coding it does not apply
// before chunked (501), chunked not last or twice, or beside `lengthField`, a
// Content-Length field with its line end (400).
std::vector<TransferCodingCase> RefusedTransferCodings(const std::string& lengthField);

}  // namespace zorn::test
