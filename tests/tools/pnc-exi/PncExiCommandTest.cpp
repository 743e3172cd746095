/*
 * Runs the pnc-exi command inside the test process, with both output streams caught in strings,
 * and compares status and text with what a caller of the tool sees. One captured
 * CertificateInstallationRes feeds the successful runs; the failing ones get cut or altered copies
 * of it, or paths and files made for the case. Success gives status 0, an unusable file 1 and
 * wrong arguments 2, and the tests also check that text goes to the right stream.
 */
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TemporaryDataDir.h"
#include "tools/pnc-exi/PncExiCommand.h"

namespace pnc::tools {
namespace {

const std::string kCapture = std::string(PNC_TEST_DATA) + "/exi/everest-capture/CertificateInstallationRes.exi";

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Each call builds a new command and new streams, so no output of one run can show up in the next.
Result run(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = PncExiCommand().run(arguments, out, err);
    return {status, out.str(), err.str()};
}

std::string lower(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values other than EOF, which a plain char above
        // 0x7f can be, hence the cast to unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// A copy of the capture cut or changed, in the test's own folder.
std::string scratch_file(const pnc::test::TemporaryDataDir& folder, const std::string& name, std::vector<char> bytes) {
    const std::string path = (folder.Path() / name).string();
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is handed to the command.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<char> capture_bytes() {
    std::ifstream file(kCapture, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(PncExi, DecodeWritesTheMessageAsXml) {
    const Result result = run({"decode", kCapture});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.err.empty());
    // rfind with position 0 can match only at the start, so this checks a prefix: nothing may come
    // before the XML declaration.
    EXPECT_EQ(result.out.rfind("<?xml", 0), 0u);
    EXPECT_NE(result.out.find("<ns7:V2G_Message xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""),
              std::string::npos);
    EXPECT_NE(result.out.find("<ns5:eMAID ns6:Id=\"id4\">UKSWI123456789A</ns5:eMAID>"), std::string::npos);
    EXPECT_NE(result.out.find("<ns8:SessionID>A114D8B5FFAE8A49</ns8:SessionID>"), std::string::npos);
    // The text checks above pin prefixes and attributes literally; parsing the output again shows
    // that it is well-formed and that the elements nest as the path says.
    boost::property_tree::ptree parsed;
    std::istringstream xml(result.out);
    boost::property_tree::read_xml(xml, parsed, boost::property_tree::xml_parser::trim_whitespace);
    EXPECT_EQ(parsed.get<std::string>("ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes.ns5:ResponseCode"),
              "OK");
}

TEST(PncExi, FragmentsListsEachSignedPartWithItsBytes) {
    const Result result = run({"fragments", kCapture});
    ASSERT_EQ(result.status, 0) << result.err;
    std::ifstream json_file(std::string(PNC_TEST_DATA) + "/exi/everest-capture/expected.json");
    const nlohmann::json expected = nlohmann::json::parse(json_file)["reencodedWithOpenV2G"];
    std::string want;
    for (const char* name :
         {"ContractSignatureCertChain", "ContractSignatureEncryptedPrivateKey", "DHpublickey", "eMAID"}) {
        // Only the expected hex is lowered, so the command itself has to print lower case. The
        // names are in output order, and comparing the whole text makes a missing, extra or
        // reordered line fail.
        want += std::string(name) + " " + lower(expected["fragments"][name]["hex"].get<std::string>()) + "\n";
    }
    want += "SignedInfo " + lower(expected["signedInfo"]["hex"].get<std::string>()) + "\n";
    EXPECT_EQ(result.out, want);
    EXPECT_TRUE(result.err.empty());
}

// Every error is one line naming the file, with nothing on standard output.
TEST(PncExi, ErrorsAreOneLineNamingTheFile) {
    const pnc::test::TemporaryDataDir folder;
    const std::string folderPath = folder.Path().string();
    std::vector<char> truncated = capture_bytes();
    // 2000 bytes are 16000 bits. The expected error wants 3936 bits (492 bytes) with 3027
    // remaining, so the cut falls inside one long value, not between two.
    truncated.resize(2000);
    std::vector<char> foreign = capture_bytes();
    // Changing the first byte spoils the EXI header, so decoding is refused there and not
    // somewhere in the body.
    foreign[0] = '\x81';
    const std::string truncatedFile = scratch_file(folder, "pnc_exi_truncated.exi", truncated);
    const std::string emptyFile = scratch_file(folder, "pnc_exi_empty.exi", {});
    // One byte over the limit, 1048576 + 1 = 1048577, is the smallest size refused. The filler is
    // no message either, so the expected text also shows that size is reported ahead of any
    // decoding error.
    const std::string largeFile =
        scratch_file(folder, "pnc_exi_large.exi", std::vector<char>(PncExiCommand::kMaxFileBytes + 1, 'x'));
    // A changed byte makes a string of the message unprintable, and the codec quotes that byte.
    std::vector<char> unprintableBytes = capture_bytes();
    unprintableBytes[12] = '\x09';
    const std::string unprintable = scratch_file(folder, "pnc_exi_unprintable.exi", unprintableBytes);
    // Arguments and the complete standard error they give. Both commands report the truncated file
    // in the same words, since fragments has to decode the message too.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"decode", truncatedFile},
         "pnc-exi: " + truncatedFile + ": BitReader:Unexpected number of bits to read: 3936. Remaining bits count: 3027\n"},
        {{"fragments", truncatedFile},
         "pnc-exi: " + truncatedFile + ": BitReader:Unexpected number of bits to read: 3936. Remaining bits count: 3027\n"},
        {{"decode", scratch_file(folder, "pnc_exi_foreign.exi", foreign)},
         "pnc-exi: " + folderPath + "/pnc_exi_foreign.exi: ExiDecoderException::Unsupported EXI header\n"},
        {{"fragments", "/nonexistent/capture.exi"}, "pnc-exi: /nonexistent/capture.exi: No such file or directory\n"},
        {{"decode", folderPath}, "pnc-exi: " + folderPath + ": is a directory\n"},
        {{"decode", emptyFile}, "pnc-exi: " + emptyFile + ": is empty\n"},
        {{"decode", largeFile}, "pnc-exi: " + largeFile + ": 1048577 bytes, more than the 1048576 a message may have\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const Result result = run(arguments);
        EXPECT_EQ(result.status, 1) << message;
        EXPECT_TRUE(result.out.empty()) << message;
        EXPECT_EQ(result.err, message);
    }
    const Result quoted = run({"decode", unprintable});
    EXPECT_EQ(quoted.status, 1);
    // The doubled backslash means the command prints the four characters \xb4 and not the raw
    // byte, which keeps the error line printable.
    EXPECT_EQ(quoted.err, "pnc-exi: " + unprintable +
                              ": BitReaderException:BitPos=105;ByteValue=\\xb4:Expected printable character but "
                              "read unprintable\n");
}

// The reason stays in sight: one line of it, one line naming --help.
TEST(PncExi, WrongArgumentsSayWhyAndWhereTheUsageIsAndHelpPrintsIt) {
    // Only the middle of the message is listed; the loop adds the program name before it and the
    // hint after it. The capture is a good file, so "encode" and the extra "x" fail on the
    // arguments alone.
    const struct {
        std::vector<std::string> arguments;
        std::string reason;
    } cases[] = {
        {{}, "no command given"},
        {{"decode"}, "decode takes one FILE"},
        {{"encode", kCapture}, "unknown command \"encode\""},
        {{"fragments", kCapture, "x"}, "fragments takes one FILE"},
        {{"--bogus"}, "unknown command \"--bogus\""},
        {{"response", "--pki"}, "response: give --pki one value"},
    };
    for (const auto& item : cases) {
        const Result result = run(item.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err, "pnc-exi: " + item.reason + "\nTry 'pnc-exi --help' for the usage.\n");
    }
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Only the start of the usage is pinned, so later lines can change without touching this test.
    // Help that was asked for goes to standard output with status 0, unlike the hint after a wrong
    // argument.
    EXPECT_EQ(help.out.rfind("usage: pnc-exi decode FILE", 0), 0u);
    EXPECT_TRUE(help.err.empty());
}

}  // namespace
}  // namespace pnc::tools
