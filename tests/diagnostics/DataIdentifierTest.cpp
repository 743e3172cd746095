/*
 * Reads the diagnostic records from outside, through a tester client or a command-line tool, and
 * compares them byte for byte with what the flags and counters should produce. One table maps each
 * data identifier to its range of flags or counters, and a helper turns model values into the
 * expected records. The tests change state through the component, wait in Apply until the worker
 * has handled the commands, and then read. The last one runs the providers without a component
 * behind them.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/ErrorsDiagImpl.h"
#include "tests/common/ShellCommand.h"
#include "tests/diagnostics/CommandCatalogue.h"
#include "tests/diagnostics/DiagnosticsHarness.h"
#include "tests/platform/com/Bytes.h"

namespace pnc::diag::test {
namespace {

using rin::com::someip::Return_code;
using Bytes = std::vector<std::uint8_t>;
using Records = std::map<std::string, Bytes>;

// Which DID shows which flags (by cause) or counters (by counter index), one byte or two per member.
struct DidRange {
    std::string did;
    bool counters;
    int first;
    // Counts members and not bytes: a range of 5 flags makes 5 bytes, while 5 counters make 10.
    int count;
};

// The eight flag ranges cover indices 0 to 38 without gap or overlap, and so do the eight counter
// ranges. A new flag or counter needs a place here, or the comparisons will not notice it.
const std::vector<DidRange> kRanges{
    {"0809", false, 0, 5},  {"080d", false, 5, 1},  {"0808", false, 6, 6},  {"080a", false, 12, 6},
    {"080b", false, 18, 9}, {"080c", false, 27, 7}, {"0807", false, 34, 1}, {"15f0", false, 35, 4},
    {"0806", true, 0, 5},   {"0805", true, 5, 6},   {"0804", true, 11, 9},  {"0803", true, 20, 7},
    {"0802", true, 27, 1},  {"080e", true, 28, 6},  {"0801", true, 34, 1},  {"15f1", true, 35, 4},
};

// The records as the flags and counters make them.
Records Expected(const std::vector<unsigned>& flags, const std::vector<unsigned>& counters) {
    Records records;
    for (const auto& range : kRanges) {
        Bytes& bytes = records[range.did];
        for (int member = range.first; member < range.first + range.count; ++member) {
            if (range.counters) {
                // The high byte goes first: a counter of 300 is 0x012c and becomes 01 2c.
                bytes.push_back(static_cast<std::uint8_t>(counters[member] >> 8));
                bytes.push_back(static_cast<std::uint8_t>(counters[member] & 0xFF));
            } else {
                bytes.push_back(static_cast<std::uint8_t>(flags[member]));
            }
        }
    }
    return records;
}

std::string Hex(const Bytes& bytes) { return pnc::test_service::ToHex(bytes); }

// Keeps a model of all flags and counters, applies each command to both the component and the
// model, and compares all the records each time. A command that also touched a foreign record
// would fail at once.
TEST_F(DiagnosticsTest, EachCauseShowsInOneFlagByteAndOneCounterAndItsResetterClearsOnlyTheFlags) {
    Start(MakePersistence());
    DidTester tester;
    std::vector<unsigned> flags(39, 0);
    std::vector<unsigned> counters(39, 0);
    ASSERT_EQ(tester.ReadAll(), Expected(flags, counters));

    for (const auto& row : Catalogue()) {
        SCOPED_TRACE("command " + std::to_string(row.command));
        // Skips the number without an operation and the commands that change neither a flag nor a
        // counter, such as 45 to 47, since the records cannot show them.
        if (!row.call || (row.cause < 0 && row.clearedCount == 0)) {
            continue;
        }
        Apply([&] { row.call(*m_diag, ERROR_STATUS::ERROR_ACTIVE); });
        if (row.cause >= 0) {
            flags[row.cause] = 1;
            // No check for -1 is needed, because every catalogue row with a cause also names a
            // counter.
            ++counters[row.counter];
        }
        // Runs zero times for a setter, whose clearedCount is 0. Counters are left out on purpose:
        // a resetter does not lower them.
        for (int cause = row.firstCleared; cause < row.firstCleared + row.clearedCount; ++cause) {
            flags[cause] = 0;
        }
        EXPECT_EQ(tester.ReadAll(), Expected(flags, counters));
    }
}

TEST_F(DiagnosticsTest, RecordsHaveTheirLengthsAndCarryCountersBigEndian) {
    // The three values test the byte order: 300 gives 01 2c, 0x1234 gives 12 34 and 65535 gives ff
    // ff. The other two counters of the record have nothing stored and start at 0.
    Start(MakePersistence({{"ErrC0", 300}, {"ErrC1", 0x1234}, {"ErrC2", 65535}}));
    DidTester tester;
    const std::map<std::string, std::size_t> lengths{
        {"15f0", 4},  {"080c", 7},  {"080a", 6},  {"0807", 1}, {"080d", 1},  {"0808", 6},  {"0809", 5}, {"080b", 9},
        {"0801", 2},  {"0802", 2},  {"0803", 14}, {"0804", 18}, {"0805", 12}, {"0806", 10}, {"080e", 12}, {"15f1", 8}};
    const Records records = tester.ReadAll();
    for (const auto& [did, length] : lengths) {
        EXPECT_EQ(records.at(did).size(), length) << did;
    }
    EXPECT_EQ(Hex(records.at("0806")), "01 2c 12 34 ff ff 00 00 00 00");
}

TEST_F(DiagnosticsTest, DiagnosticPushFlagsFollowTheLastStatusAndTheirGetterLogsCuBusy) {
    Start(MakePersistence());
    DidTester tester;
    Apply([&] { m_diag->SetFailureCommunicationErrorDiagnosticPushFailedCUbusy(ERROR_STATUS::ERROR_ACTIVE); });
    // Taken after the setter has been applied, so the lines compared below come from the read
    // alone.
    std::size_t mark = Mark();
    // This setter has cause 37, and the record starts at cause 35, so its flag is the third byte.
    EXPECT_EQ(Hex(tester.Read("15f0").payload), "00 00 01 00");
    EXPECT_EQ(TextsSince(mark),
              std::vector<std::string>{
                  "DiagInterfaceImpl::GetFailureCommunicationErrordiagnosticPush:  valueFailedCUBusyErr=1"});
    Apply([&] { m_diag->SetFailureCommunicationErrorDiagnosticPushFailedCUbusy(ERROR_STATUS::ERROR_NOT_ACTIVE); });
    EXPECT_EQ(Hex(tester.Read("15f0").payload), "00 00 00 00");
}

// Cancel is tried before and after a flag is set. The second answer is empty although the record
// then holds a 1, so the emptiness does not come from missing data.
TEST_F(DiagnosticsTest, ReadIgnoresItsMetaInformationAndCancelAnswersEmpty) {
    Start(MakePersistence());
    DidTester tester;
    const auto cancelled = tester.Cancel("0808");
    EXPECT_EQ(cancelled.code, Return_code::E_OK);
    EXPECT_TRUE(cancelled.payload.empty());
    Apply([&] { m_diag->SetFailureInstallationContractFailedInvalidContractMemoryIndex(ERROR_STATUS::ERROR_ACTIVE); });
    const auto plain = tester.Read("0808");
    const auto withMeta = tester.Read("0808", {{"session", "extended"}, {"tester", "0x0e80"}});
    // Cause 10 in a record that starts at cause 6 is the fifth byte.
    EXPECT_EQ(Hex(plain.payload), "00 00 00 00 01 00");
    EXPECT_EQ(Hex(withMeta.payload), Hex(plain.payload));
    EXPECT_TRUE(tester.Cancel("0808").payload.empty());
}

TEST_F(DiagnosticsTest, ProvidersGoAfterTheComponentInReverseOrder) {
    Start(MakePersistence());
    const std::size_t mark = Mark();
    DiagInterfaceImpl::ReleaseInstance();
    m_diag.reset();
    std::vector<std::string> order;
    for (const auto& text : TextsSince(mark)) {
        // A search that may match at position 0 alone keeps the lines that begin with the prefix
        // and drops those that merely contain it.
        if (text == "~ DiagInterfaceImpl" || text.rfind("~DataIdentifier_", 0) == 0) {
            order.push_back(text);
        }
    }
    // One line for the component and sixteen for the providers. The component comes first, so the
    // providers are still there while it is being destroyed.
    ASSERT_EQ(order.size(), 17u);
    EXPECT_EQ(order.front(), "~ DiagInterfaceImpl");
    EXPECT_EQ(order[1], "~DataIdentifier_PncCauseFailureInstallationVehicleCertificateSkeletonImpl");
    EXPECT_EQ(order.back(), "~DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeletonImpl");
}

// The providers alone, as while the component initialises: nothing is published yet.
TEST_F(DiagnosticsTest, WithoutThePublishedComponentFlagsReadZeroAndCountersRefuse) {
    // Creates the providers directly in their creation order and offers them, without a
    // DiagInterfaceImpl. A read then finds the service but no component to ask.
    std::vector<std::unique_ptr<error::ErrorsDiagImpl>> providers;
    for (const auto make : error::kErrorsDiagInCreationOrder) {
        providers.push_back(make(nuva::com::runtime::Instance_id("1")));
        providers.back()->ErrorsDiagImpl_OfferService();
    }
    ASSERT_EQ(providers.size(), 16u);
    const std::string tool = PNC_SOMEIP_TOOL;
    const auto flags = pnc::test::RunShellCommand(tool + " read-did 0808");
    EXPECT_EQ(flags.exit_code, 0);
    // The flag record is a successful read with six zeros, so a client cannot tell this state from
    // a component without failures. The counter read below ends in an application error instead.
    EXPECT_EQ(flags.output, "Read flag0=0,flag1=0,flag2=0,flag3=0,flag4=0,flag5=0\n");
    const auto counter = pnc::test::RunShellCommand(tool + " read-did 0802");
    EXPECT_EQ(counter.exit_code, 1);
    EXPECT_EQ(counter.output, "error application 2 22\n");
}

}  // namespace
}  // namespace pnc::diag::test
