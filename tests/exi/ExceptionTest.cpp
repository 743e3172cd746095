/*
 * Pins the text that what() gives for the codec's exception classes. A table pairs a throwing
 * lambda with the expected text, and one loop runs the pairs, catching by the common base
 * Exception, so a class that stopped deriving from it would escape the handler and fail the test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exi/BitReaderException.h"
#include "exi/ExiDecoderException.h"
#include "exi/ExiEncoderException.h"
#include "exi/GrammarNodeException.h"
#include "exi/RestrictionsException.h"
#include "exi/ValueReaderException.h"
#include "exi/ValueWriterException.h"

namespace pnc::pnc_common {
namespace {

struct ExceptionCase {
    std::function<void()> raise;
    std::string what;
};

TEST(CodecExceptions, TextIsClassPrefixSecondColonAndMessage) {
    // The BitReaderException position is above 4294967295, so a 32-bit position would cut it and
    // change the text.
    const std::vector<ExceptionCase> cases = {
        {[] { throw ExiDecoderException("Unsupported EXI header"); }, "ExiDecoderException::Unsupported EXI header"},
        {[] { throw ExiEncoderException("m"); }, "ExiEncoderException::m"},
        {[] { throw GrammarNodeException("m"); }, "GrammarNodeException::m"},
        {[] { throw ValueReaderException("m"); }, "ValueReaderException::m"},
        {[] { throw ValueWriterException("m"); }, "ValueWriterException::m"},
        {[] { throw RestrictionsException("Invalid value"); }, "RestrictionsException::Invalid value"},
        {[] { throw BitReaderException("m", 12345678901ull, 'x'); },
         "BitReaderException:BitPos=12345678901;ByteValue=x:m"},
    };
    for (const ExceptionCase& test_case : cases) {
        try {
            test_case.raise();
            FAIL() << "nothing thrown for " << test_case.what;
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()), test_case.what);
        }
    }
    // A prefix keeps its own colon and build_what adds another: "P:" and "m" give "P::m".
    EXPECT_EQ(Exception::build_what("P:", "m"), "P::m");
}

}  // namespace
}  // namespace pnc::pnc_common
