/*
 * Runs KeyValueStorage against a temporary data folder and checks both the answers it gives and
 * the bytes it leaves on disk. Several tests write through one storage object, let its scope end
 * and open a second one under the same instance name, since a storage admits one opener at a time.
 * Others plant or remove files under it and look at what a refusal leaves behind. The last test
 * kills a separate writer process again and again and reads the record that survives.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "platform/per/ExceptionLogicError.h"
#include "platform/per/ExceptionPhysicalStorageError.h"
#include "platform/per/ExceptionStorageInUse.h"
#include "platform/per/ExceptionStorageLocationNotFound.h"
#include "platform/per/KeyValueStorage.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/platform/per/StoreRecord.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ara::per::ExceptionLogicError;
using ara::per::ExceptionPhysicalStorageError;
using ara::per::ExceptionStorageInUse;
using ara::per::ExceptionStorageLocationNotFound;
using ara::per::KeyValueStorage;
using ara::per::KvsType;

const std::string kInstance = "Key_Value_Port";

// Returns the bytes unchanged. A file that cannot be opened also gives an empty string, so a
// comparison with "" does not tell an empty file from an absent one.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

class KeyValueStorageTest : public ::testing::Test {
protected:
    fs::path StoreFile() const { return m_folder / (kInstance + ".json"); }

    pnc::test::TemporaryDataDir m_data;
    // Initialised from m_data, so it must stay declared after it.
    const fs::path m_folder = m_data.Path();
};

struct StoredValue {
    std::string key;
    KvsType value;
};

TEST_F(KeyValueStorageTest, EveryValueTypeSurvivesReopenAndKeepsItsType) {
    // The length is given because the text begins with a NUL byte, where it would otherwise end:
    // four bytes, the five of " tail" and the last NUL make 10.
    const std::string binary("\x00\xff\x01\xfe tail\x00", 10);
    // 255 appears as an 8, 16 and 32 bit number, so a type guessed from the value alone would
    // show. The utf8 literal is split because the e after \x9f would be read as one more hex
    // digit.
    const std::vector<StoredValue> values = {
        {"priv_mode", KvsType(true)},
        {"flag_off", KvsType(false)},
        {"pncVehCertifStatus", KvsType(std::uint8_t{255})},
        {"ErrC0", KvsType(std::uint16_t{255})},
        {"ErrC1", KvsType(std::uint32_t{255})},
        {"ErrC2", KvsType(std::uint16_t{65535})},
        {"ErrC3", KvsType(std::uint32_t{4294967295u})},
        {"empty", KvsType("")},
        {"csr", KvsType("{\"alg\":\"ES256\"}\n")},
        {"UCR_SLOT_0", KvsType(binary)},
        {"utf8", KvsType("Stra\xc3\x9f" "e \xe2\x82\xac")},
        {"../../etc/passwd", KvsType("a key, never a file name")},
    };
    {
        KeyValueStorage storage(kInstance);
        for (const auto& stored : values) {
            storage.SetValue(stored.key, stored.value);
        }
    }
    KeyValueStorage reopened(kInstance);
    EXPECT_EQ(reopened.GetAllKeys().size(), values.size());
    for (const auto& stored : values) {
        SCOPED_TRACE(stored.key);
        const KvsType read = reopened.GetValue(stored.key);
        EXPECT_EQ(read.GetStatus(), 0);
        EXPECT_EQ(read.GetType(), stored.value.GetType());
        EXPECT_EQ(read, stored.value);
    }
    EXPECT_EQ(reopened.GetValue("UCR_SLOT_0").GetString(), binary);
    EXPECT_EQ(reopened.GetValue("ErrC3").GetUInt(), 4294967295u);

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
        files.push_back(entry.path().filename().string());
    }
    // The iterator gives no fixed order. The two names are all there may be: the key with ../ in
    // it made no file here, and no temporary file is left over.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Key_Value_Port.json", "Key_Value_Port.json.lock"}));
    // Exactly 0600. The mask drops bits beyond the nine permission bits, such as set-group-ID.
    EXPECT_EQ(fs::status(StoreFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(KeyValueStorageTest, ReadersRefuseOtherTypesAndAbsentKeys) {
    KeyValueStorage storage(kInstance);
    storage.SetValue("text", KvsType("7"));
    storage.SetValue("number", KvsType(std::uint16_t{7}));
    EXPECT_THROW(storage.GetValue("text").GetUInt(), ExceptionLogicError);
    EXPECT_THROW(storage.GetValue("number").GetString(), ExceptionLogicError);
    EXPECT_THROW(storage.GetValue("number").GetBool(), ExceptionLogicError);
    // Asking for an absent key neither throws nor creates it; the throw comes when the value is
    // read through a typed reader.
    const KvsType absent = storage.GetValue("absent");
    EXPECT_NE(absent.GetStatus(), 0);
    EXPECT_FALSE(storage.HasKey("absent"));
    EXPECT_THROW(absent.GetUInt(), ExceptionLogicError);
}

TEST_F(KeyValueStorageTest, RemovalIsWrittenThroughAndAbsentKeysAreFine) {
    {
        KeyValueStorage storage(kInstance);
        storage.SetValue("csr", KvsType("container"));
        storage.SetValue("keep", KvsType(true));
        storage.RemoveKey("csr");
        storage.RemoveKey("never-there");
    }
    KeyValueStorage reopened(kInstance);
    EXPECT_FALSE(reopened.HasKey("csr"));
    EXPECT_TRUE(reopened.HasKey("keep"));
}

TEST_F(KeyValueStorageTest, RefusedValuesChangeNothing) {
    KeyValueStorage storage(kInstance);
    // Exactly the limit is accepted, one byte more is refused. The different letters show later
    // that the refused value did not replace the stored one.
    storage.SetValue("big", KvsType(std::string(KeyValueStorage::kMaxValueBytes, 'x')));
    EXPECT_THROW(storage.SetValue("big", KvsType(std::string(KeyValueStorage::kMaxValueBytes + 1, 'y'))),
                 ExceptionLogicError);
    // \xc3 opens a two-byte UTF-8 sequence that \x28 cannot continue, so the key is not valid
    // UTF-8.
    EXPECT_THROW(storage.SetValue(std::string("\xc3\x28", 2), KvsType(true)), ExceptionLogicError);
    EXPECT_THROW(storage.SetValue("absent", KvsType()), ExceptionLogicError);

    // Starts at 1 for "big", which is already stored, and grows by one with each key accepted. If
    // big5 is refused, stored is 5 and the keys are big and big1 to big4, five in all, which is
    // the count expected below.
    int stored = 1;
    try {
        for (; stored < 40; ++stored) {
            storage.SetValue("big" + std::to_string(stored), KvsType(std::string(KeyValueStorage::kMaxValueBytes, 'z')));
        }
        FAIL() << "the storage grew beyond its limit";
    } catch (const ExceptionLogicError&) {
    }
    EXPECT_LE(fs::file_size(StoreFile()), KeyValueStorage::kMaxStoreBytes);
    EXPECT_FALSE(storage.HasKey("big" + std::to_string(stored)));

    const std::string onDisk = ReadFile(StoreFile());
    EXPECT_EQ(storage.GetValue("big").GetString(), std::string(KeyValueStorage::kMaxValueBytes, 'x'));
    EXPECT_EQ(storage.GetAllKeys().size(), static_cast<std::size_t>(stored));
    EXPECT_EQ(ReadFile(StoreFile()), onDisk);
}

TEST_F(KeyValueStorageTest, ABatchLandsWholeOrNotAtAll) {
    {
        KeyValueStorage storage(kInstance);
        storage.SetValue("kept", KvsType(std::uint16_t{7}));
        storage.SetValues({{"ErrC0", KvsType(std::uint16_t{0})}, {"ErrC1", KvsType(std::uint16_t{0})},
                           {"kept", KvsType(std::uint16_t{8})}});
        const std::string onDisk = ReadFile(StoreFile());
        // The first entry alone would be accepted; the second, which has no value, must make the
        // call drop both.
        EXPECT_THROW(storage.SetValues({{"ErrC2", KvsType(std::uint16_t{0})}, {"absent", KvsType()}}),
                     ExceptionLogicError);
        EXPECT_FALSE(storage.HasKey("ErrC2")) << "nothing of a refused batch";
        EXPECT_EQ(ReadFile(StoreFile()), onDisk);
    }
    KeyValueStorage reopened(kInstance);
    // The keys come back sorted, not in the order of writing: "kept" was stored first but stands
    // last.
    EXPECT_EQ(reopened.GetAllKeys(), (std::vector<std::string>{"ErrC0", "ErrC1", "kept"}));
    EXPECT_EQ(reopened.GetValue("kept"), KvsType(std::uint16_t{8}));
}

TEST_F(KeyValueStorageTest, CorruptOrForeignFilesAreRefusedAndLeftUntouched) {
    // After the texts that are no JSON object come an empty object, a foreign format name and
    // another version, then single bad entries: 256 is one above a u8, -1 is below a u16, and one
    // entry has both a value and a base64 form. The last two are 200000 nested brackets and a file
    // one byte over the size limit.
    const std::vector<std::string> contents = {
        "",
        "{",
        "not json at all",
        "[]",
        "{}",
        R"({"format":"other","version":1,"entries":{}})",
        R"({"format":"pnc-kvs","version":2,"entries":{}})",
        R"({"format":"pnc-kvs","version":1,"entries":{"k":{"type":"u8","value":256}}})",
        R"({"format":"pnc-kvs","version":1,"entries":{"k":{"type":"u16","value":-1}}})",
        R"({"format":"pnc-kvs","version":1,"entries":{"k":{"type":"bool","value":1}}})",
        R"({"format":"pnc-kvs","version":1,"entries":{"k":{"type":"text","base64":"***"}}})",
        R"({"format":"pnc-kvs","version":1,"entries":{"k":{"type":"text","value":"a","base64":"YQ=="}}})",
        R"({"format":"pnc-kvs","version":1,"entries":{"k":{"type":"float","value":1.5}}})",
        R"({"format":"pnc-kvs","version":1,"entries":{"k":7}})",
        std::string(200000, '['),
        std::string(KeyValueStorage::kMaxStoreBytes + 1, ' '),
    };
    for (const auto& content : contents) {
        SCOPED_TRACE(content.substr(0, 80));
        WriteFile(StoreFile(), content);
        EXPECT_THROW(KeyValueStorage storage(kInstance), ExceptionPhysicalStorageError);
        EXPECT_EQ(ReadFile(StoreFile()), content);
    }
}

TEST_F(KeyValueStorageTest, MissingFolderAndBadInstanceNames) {
    // The data folder exists at this point, so the name alone causes the refusal.
    for (const std::string name : {"", "../Key_Value_Port", "a/b", ".hidden", "with space"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(KeyValueStorage storage(name), ExceptionLogicError);
    }
    ::setenv("PNC_DATA_DIR", (m_folder / "missing").c_str(), 1);
    EXPECT_THROW(KeyValueStorage storage(kInstance), ExceptionStorageLocationNotFound);
}

TEST_F(KeyValueStorageTest, FailedWritesKeepTheValuesInMemory) {
    KeyValueStorage storage(kInstance);
    storage.SetValue("a", KvsType(std::uint8_t{1}));
    fs::remove_all(m_folder);
    EXPECT_THROW(storage.SetValue("b", KvsType(std::uint8_t{2})), ExceptionPhysicalStorageError);
    EXPECT_THROW(storage.RemoveKey("a"), ExceptionPhysicalStorageError);
    EXPECT_THROW(storage.SyncToStorage(), ExceptionPhysicalStorageError);
    // Memory keeps to what was last stored: the failed write of b is not visible, and the failed
    // removal leaves a with its value 1.
    EXPECT_FALSE(storage.HasKey("b"));
    EXPECT_EQ(storage.GetValue("a").GetUInt(), 1u);
}

// The folder sync fails once the new file has taken the old one's place: a
// change is stored, which its caller must be told, while a sync, whose whole
// point is the medium, fails.
TEST_F(KeyValueStorageTest, AFailedFolderSyncAfterTheReplacementStoresTheChangeWithAWarning) {
    const std::string warning = "stored, but the folder of " + StoreFile().string() +
                                " could not be synced: the change may not survive a power loss";
    ara::log::CaptureSink capture;
    {
        KeyValueStorage storage(kInstance);
        EXPECT_TRUE(storage.SetValue("removed", KvsType(std::uint8_t{1})));
        ::setenv("PNC_TEST_FAIL_FOLDER_SYNC", "1", 1);
        bool durable = true;
        EXPECT_NO_THROW(durable = storage.SetValue("added", KvsType("value")));
        EXPECT_FALSE(durable) << "a caller that must know it is told";
        EXPECT_NO_THROW(storage.RemoveKey("removed"));
        EXPECT_THROW(storage.SyncToStorage(), ExceptionPhysicalStorageError);
        ::unsetenv("PNC_TEST_FAIL_FOLDER_SYNC");
    }
    // One warning comes from storing "added" and one from removing "removed". The first SetValue
    // ran before the failure was switched on, and SyncToStorage throws instead.
    EXPECT_EQ(capture.Count(warning), 2u);
    KeyValueStorage reopened(kInstance);
    EXPECT_EQ(reopened.GetAllKeys(), std::vector<std::string>{"added"});
}

// The refused one names the holder, whose pid the lock file holds while it is held, and no one after.
TEST_F(KeyValueStorageTest, OneOpenerAtATime) {
    const fs::path lock = m_folder / (kInstance + ".json.lock");
    auto first = std::make_unique<KeyValueStorage>(kInstance);
    EXPECT_EQ(ReadFile(lock), std::to_string(::getpid()) + "\n");
    try {
        KeyValueStorage second(kInstance);
        ADD_FAILURE() << "a second opener was let in";
    } catch (const ExceptionStorageInUse& refused) {
        EXPECT_EQ(std::string(refused.what()), "the storage " + StoreFile().string() +
                                                   " is in use by process " + std::to_string(::getpid()));
    }
    first.reset();
    EXPECT_EQ(ReadFile(lock), "");
    EXPECT_NO_THROW(KeyValueStorage again(kInstance));
}

TEST_F(KeyValueStorageTest, ConcurrentWritersAllLand) {
    {
        KeyValueStorage storage(kInstance);
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop changes it while the threads run. The
            // storage is shared by reference, so the threads must be joined before its scope ends.
            writers.emplace_back([&storage, t] {
                for (int i = 0; i < 10; ++i) {
                    storage.SetValue("w" + std::to_string(t) + "_" + std::to_string(i),
                                     KvsType(static_cast<std::uint32_t>(i)));
                }
            });
        }
        for (auto& writer : writers) {
            writer.join();
        }
    }
    // 4 threads with 10 keys each, w0_0 to w3_9, all different: a write lost between threads would
    // lower the count.
    EXPECT_EQ(KeyValueStorage(kInstance).GetAllKeys().size(), 40u);
}

// A writer process is killed at an arbitrary moment, over and over: the file
// must always open and hold an intact record, the one last reported or a later one.
TEST_F(KeyValueStorageTest, KilledWriterLeavesTheOldOrTheNewFileNeverABrokenOne) {
    // The rounds share one file: each new writer goes on from the number it finds stored.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The writer's standard output becomes the write end of the pipe. The test closes its own
        // write end after the spawn; otherwise a writer that died early would leave the reads
        // below waiting instead of meeting the end of the pipe.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* const arguments[] = {const_cast<char*>(PNC_STORE_WRITER), const_cast<char*>(kInstance.c_str()),
                                   nullptr};
        pid_t writer = 0;
        ASSERT_EQ(::posix_spawn(&writer, PNC_STORE_WRITER, &actions, nullptr, arguments, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);

        FILE* progress = ::fdopen(out[0], "r");
        unsigned long reported = 0;
        // Grows from 1 in round 0 to 34 in round 11, so the kill falls at different points of the
        // writer's run.
        const int writesBeforeKill = 1 + round * 3;
        for (int line = 0; line < writesBeforeKill; ++line) {
            ASSERT_EQ(std::fscanf(progress, "%lu", &reported), 1) << "the writer stopped writing";
        }
        // The writer has reported a number and still runs, so it holds the storage and opening it
        // here must fail.
        if (round == 0) {
            EXPECT_THROW(KeyValueStorage busy(kInstance), ExceptionPhysicalStorageError);
        }
        ::kill(writer, SIGKILL);
        int status = 0;
        ::waitpid(writer, &status, 0);
        std::fclose(progress);
        ASSERT_TRUE(WIFSIGNALED(status));

        // Opened only after waitpid has returned, as a living writer would hold the storage. The
        // scope ends with the round, which frees the storage for the next writer.
        KeyValueStorage survivor(kInstance);
        const auto number = pnc::test::StoreRecordNumber(survivor.GetValue("record").GetString());
        ASSERT_TRUE(number.has_value()) << "a broken record";
        // The writer may have stored more records between the last number read here and the kill,
        // so a higher number is also right.
        EXPECT_GE(*number, reported);
    }
}

}  // namespace
