// The shared grammars under two threads at once: the first use races to build
// them, and then both threads decode and re-encode side by side. ThreadSanitizer
// runs this again.
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "exi/ExiDecoder.h"
#include "exi/SharedGrammars.h"
#include "exi/SignedParts.h"
#include "tests/common/BoundedThread.h"
#include "tests/exi/CodecFixture.h"
#include "tests/exi/TestFiles.h"

namespace pnc::pnc_common {
namespace {

using boost::property_tree::ptree;
using Bytes = std::vector<std::uint8_t>;

// A message as fresh grammars see it: the decoded tree and its five re-encoded parts.
struct Outcome {
    ptree message;
    std::vector<Bytes> parts;
};

// The five parts as the shared grammars re-encode them.
std::vector<Bytes> signed_parts(const ptree& message) {
    std::vector<Bytes> parts;
    for (const auto& part : SignedParts::encode(message)) {
        parts.push_back(part.second);
    }
    return parts;
}

Outcome with_fresh_grammars(const Bytes& stream) {
    Outcome outcome{test::decode_message(stream), {}};
    for (const auto& child : outcome.message.get_child(test::kResponsePath)) {
        if (child.first != "ns5:ResponseCode" && child.first != "ns5:SAProvisioningCertificateChain") {
            outcome.parts.push_back(test::encode_fragment(child.first, child.second));
        }
    }
    outcome.parts.push_back(test::encode_signed_info(outcome.message.get_child(test::kSignedInfoPath)));
    return outcome;
}

TEST(SharedGrammars, TwoThreadsDecodeAndEncodeAtOnceAsFreshGrammarsWould) {
    const std::vector<Bytes> streams = {test::read_vector("everest-capture/CertificateInstallationRes.exi"),
                                        test::read_vector("rise-v2g/CertificateInstallationRes.exi")};
    std::vector<Outcome> expected;
    for (const Bytes& stream : streams) {
        expected.push_back(with_fresh_grammars(stream));
    }
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    const auto work = [&] {
        // Both threads reach the first use of the grammars together.
        started.wait();
        for (int round = 0; round < 20; ++round) {
            for (std::size_t i = 0; i < streams.size(); ++i) {
                const ptree message = ExiDecoder().decode(streams[i], SharedGrammars::message());
                ASSERT_EQ(message, expected[i].message);
                ASSERT_EQ(signed_parts(message), expected[i].parts);
            }
        }
    };
    pnc::test::BoundedThread first(work);
    pnc::test::BoundedThread second(work);
    go.set_value();
    first.Join();
    second.Join();
}

}  // namespace
}  // namespace pnc::pnc_common
