// `pnc-provision --list` reads a token that another process may be changing:
// the real tool, stopped or killed at the moment in question, lists a state
// the token had, and a listing killed while it holds its copy of the token
// leaves that copy only until the next listing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/pkcs11/ObjectClass.h"
#include "platform/pkcs11/SoftHsmTokenRecord.h"
#include "tests/common/ReadFile.h"
#include "tests/tools/pnc-provision/KilledTool.h"
#include "tests/tools/pnc-provision/PrivateTemporaryFolder.h"
#include "tests/tools/pnc-provision/ProvisionCommand.h"
#include "tests/tools/pnc-provision/ProvisionedToken.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using someip_tool_test::Tool_process;

// Runs of a tool tried to stop or kill it at the moment asked for.
constexpr int kMostRuns = 20;
constexpr auto kRunBound = 60s;
constexpr int kContractSlots = 10;

// The object files of a token folder (not its record), in the order the folder lists them.
std::vector<std::string> ObjectFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".object" && entry.path().filename() != "token.object") {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

// Whether an object file holds an object that SoftHSM2 has finished making;
// nothing while it holds none (being written, or made and not yet written).
std::optional<bool> Made(const std::string& file) {
    const platform::SoftHsmTokenRecord record(ReadFile(file));
    return record.HoldsAttributes() ? std::optional<bool>(record.MadeObject()) : std::nullopt;
}

// Whether process `pid` holds a record lock (fcntl) of any file, as SoftHSM2
// does while it reads a file or empties it.
bool HoldsRecordLocks(pid_t pid) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, type, mode, access, holder;
        fields >> number >> type >> mode >> access >> holder;
        if (type == "POSIX" && holder == std::to_string(pid)) {
            return true;
        }
    }
    return false;
}

// The files under `folder` that process `pid` has open.
std::vector<std::string> OpenFilesIn(pid_t pid, const std::string& folder) {
    std::vector<std::string> open;
    const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* listing = ::opendir(descriptors.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            char path[4096];
            const ssize_t size = ::readlink((descriptors + "/" + entry->d_name).c_str(), path, sizeof path);
            const std::string target = size > 0 ? std::string(path, static_cast<std::size_t>(size)) : "";
            if (target.rfind(folder + "/", 0) == 0) {
                open.push_back(target);
            }
        }
        ::closedir(listing);
    }
    return open;
}

// Whether the process has ended, leaving it to be reaped by its owner.
bool Ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Listing(const std::string& dir) {
    const ShellResult listed = RunCommand(kProvisionTool + " --list '" + dir + "'");
    EXPECT_EQ(listed.exit_code, 0) << listed.output;
    return Lines(listed.output);
}

// The rest of the output of a tool, once it ends with status 0.
std::vector<std::string> Output(Tool_process& tool) {
    std::vector<std::string> lines;
    while (const auto line = tool.ReadLine()) {
        lines.push_back(*line);
    }
    EXPECT_EQ(tool.Wait(), 0);
    return lines;
}

// The label attribute as SoftHSM2 stores it in an object file: its type, its
// kind (a byte string) and its length, eight bytes each, most significant
// first, then the stored label (TokenLabels::FromStored).
std::string StoredLabelAttribute(const std::string& label) {
    const auto number = [](std::uint64_t value) {
        std::string bytes(8, '\0');
        for (int octet = 7; octet >= 0; --octet, value >>= 8) {
            bytes[static_cast<std::size_t>(octet)] = static_cast<char>(value & 0xff);
        }
        return bytes;
    };
    const auto underscore = label.find('_');
    const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(label.substr(underscore + 1)));
    std::string stored(1, static_cast<char>(std::stoi(label.substr(0, underscore))));
    for (int octet = 0; octet < 4; ++octet) {
        stored += static_cast<char>((id >> (8 * octet)) & 0xff);
    }
    return number(CKA_LABEL) + number(3) + number(stored.size()) + stored;
}

// The listed line of the object in each file whose label is stored as it is
// (SoftHSM2 encrypts the byte strings of private objects), by file.
std::map<std::string, std::string> LinesOf(const std::vector<std::string>& files,
                                           const std::vector<std::string>& listing) {
    std::map<std::string, std::string> lines;
    for (const auto& file : files) {
        const std::string bytes = ReadFile(file);
        for (const auto& line : listing) {
            if (bytes.find(StoredLabelAttribute(line.substr(0, line.find(' ')))) != std::string::npos) {
                lines[file] = line;
            }
        }
    }
    return lines;
}

Botan::PKCS11::ObjectClass ClassOf(const std::string& line) {
    const std::string name = line.substr(line.find(' ') + 1, line.find(' ', line.find(' ') + 1) - line.find(' ') - 1);
    return name == "certificate"   ? Botan::PKCS11::ObjectClass::Certificate
           : name == "private-key" ? Botan::PKCS11::ObjectClass::PrivateKey
                                   : Botan::PKCS11::ObjectClass::PublicKey;
}

// SoftHSM2 writes a new object's defaults one by one before it writes the
// attributes asked for (the label among them): pnc-provision seeding a
// contract, stopped while one of its objects is being made, shows no such
// object to a listing, only the objects it made before.
TEST(ListingProcess, AnObjectBeingMadeIsNoPartOfAListing) {
    provisioning::FreshToken token;
    const std::string dir = token.ProvisioningDirectory();
    const std::string folder = TokenFolder(dir);
    const std::regex labelled("[0-9]+_[0-9]+ .*");
    int caught = 0;
    std::set<std::string> made;
    const auto beingMade = [&] {
        bool making = false;
        for (const auto& file : ObjectFiles(folder)) {
            if (made.count(file) == 0) {
                const auto whole = Made(file);
                making = making || (whole && !*whole);
                if (whole && *whole) {
                    made.insert(file);
                }
            }
        }
        return making;
    };
    for (int slot = 0; slot < kContractSlots && caught == 0; ++slot) {
        Tool_process seeder(kProvisionTool, {dir, "--seed", "contract:" + std::to_string(slot)}, true);
        const auto deadline = std::chrono::steady_clock::now() + kRunBound;
        while (!Ended(seeder.Pid()) && std::chrono::steady_clock::now() < deadline) {
            if (!beingMade() || !seeder.Suspend()) {
                continue;
            }
            // Stopped between SoftHSM2's writes, where it holds no lock that a listing would wait for.
            if (!HoldsRecordLocks(seeder.Pid()) && beingMade()) {
                ++caught;
                const auto listing = Listing(dir);
                seeder.Kill(SIGCONT);
                Output(seeder);
                const auto after = Listing(dir);
                for (const auto& line : listing) {
                    EXPECT_TRUE(std::regex_match(line, labelled)) << line << ": no object of the token looks so";
                    EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
                }
                break;
            }
            seeder.Kill(SIGCONT);
        }
        seeder.Wait();
    }
    EXPECT_GT(caught, 0) << "no seeding of " << kContractSlots << " was stopped while an object was being made";
}

// A listing stopped while it reads the token's object files, the token then
// losing one object it has read and one it has not: what it lists is the
// token before or after, never the one without the other.
TEST(ListingProcess, ATokenChangedWhileItIsReadIsListedAsItWasOrAsItIs) {
    provisioning::FreshToken token;
    for (int slot = 0; slot < kContractSlots; ++slot) {
        token.SeedContract(slot);
    }
    token.SeedVehicle(0);
    const std::string dir = token.ProvisioningDirectory();
    const std::string folder = TokenFolder(dir);
    int caught = 0;
    for (int run = 0; run < kMostRuns && caught == 0; ++run) {
        const auto before = Listing(dir);
        const auto files = ObjectFiles(folder);
        const auto lines = LinesOf(files, before);
        Tool_process lister(kProvisionTool, {"--list", dir}, true);
        const auto deadline = std::chrono::steady_clock::now() + kRunBound;
        while (!Ended(lister.Pid()) && std::chrono::steady_clock::now() < deadline) {
            if (OpenFilesIn(lister.Pid(), folder).empty() || !lister.Suspend()) {
                continue;
            }
            const auto open = OpenFilesIn(lister.Pid(), folder);
            const auto reading = open.size() == 1 ? std::find(files.begin(), files.end(), open[0]) : files.end();
            const auto read = std::find_if(files.begin(), reading, [&](const auto& file) { return lines.count(file); });
            const auto unread = std::find_if(files.rbegin(), std::make_reverse_iterator(reading),
                                             [&](const auto& file) { return lines.count(file); });
            if (reading == files.end() || read == reading || unread.base() - 1 <= reading) {
                lister.Kill(SIGCONT);
                continue;
            }
            ++caught;
            const std::string& first = lines.at(*read);
            const std::string& last = lines.at(*unread);
            EXPECT_EQ(token.Remove(first.substr(0, first.find(' ')), ClassOf(first)), 1u) << first;
            EXPECT_EQ(token.Remove(last.substr(0, last.find(' ')), ClassOf(last)), 1u) << last;
            lister.Kill(SIGCONT);
            const auto listing = Output(lister);
            const auto after = Listing(dir);
            EXPECT_TRUE(listing == before || listing == after)
                << "without " << first << ", read before the stop, and " << last << ", read after it: listed "
                << (std::find(listing.begin(), listing.end(), first) != listing.end() ? "with" : "without")
                << " the first and "
                << (std::find(listing.begin(), listing.end(), last) != listing.end() ? "with" : "without")
                << " the last";
            break;
        }
        lister.Wait();
    }
    EXPECT_GT(caught, 0) << "no listing of " << kMostRuns << " was stopped amid the token's object files";
}

// A listing killed while its copy of the token exists leaves the copy; the
// next listing removes it, and leaves alone the copy of a listing that still
// runs (stopped here), which that listing removes as it ends.
TEST(ListingProcess, TheCopyOfAListingKilledMidCopyGoesAtTheNextListing) {
    provisioning::FreshToken token;
    token.SeedVehicle(0);
    const std::string dir = token.ProvisioningDirectory();
    const PrivateTemporaryFolder temporary;
    const auto expected = Listing(dir);
    ASSERT_TRUE(temporary.Copies().empty());

    Tool_process running(kProvisionTool, {"--list", dir}, true);
    // Stopped once its copy is held: a listing locks its folder before it
    // copies anything into it, and a folder not yet locked is a leftover to
    // the next listing.
    const auto held = [&] {
        const auto copies = temporary.Copies();
        std::error_code gone;
        return !copies.empty() && !std::filesystem::is_empty(copies.front(), gone) && !gone;
    };
    const auto deadline = std::chrono::steady_clock::now() + kRunBound;
    while (!held() && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_TRUE(running.Suspend()) << "the running listing ended before it was stopped";
    const auto runningCopy = temporary.Copies();
    ASSERT_EQ(runningCopy.size(), 1u);

    bool killed = false;
    for (int run = 0; run < kMostRuns && !killed; ++run) {
        KilledTool lister({kProvisionTool, "--list", dir});
        killed = lister.KillWhen([&] { return temporary.Copies().size() == 2; });
    }
    ASSERT_TRUE(killed) << "no listing of " << kMostRuns << " was killed while its copy existed";
    EXPECT_EQ(temporary.Copies().size(), 2u) << "the killed listing's copy is left";

    EXPECT_EQ(Listing(dir), expected);
    EXPECT_EQ(temporary.Copies(), runningCopy) << "the killed listing's copy goes, the running one's stays";

    running.Kill(SIGCONT);
    EXPECT_EQ(Output(running), expected);
    EXPECT_TRUE(temporary.Copies().empty());
}

}  // namespace
}  // namespace pnc::test
