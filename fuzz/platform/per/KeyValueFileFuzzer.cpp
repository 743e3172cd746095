// Feeds the content of a key-value storage file, as a corrupt or foreign file
// on disk could hold it, to the storage's load. Every input must end in a
// storage or in its refusal, and a storage that loaded must read back the
// same entries after writing itself out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "platform/per/ExceptionPhysicalStorageError.h"
#include "platform/per/KeyValueStorage.h"
#include "tests/common/TemporaryDataDir.h"

namespace {

const char* const kInstance = "Fuzzed_Store";

// The storage's folder for the whole run; it goes at the run's end.
const pnc::test::TemporaryDataDir& DataDir() {
    static const pnc::test::TemporaryDataDir folder;
    return folder;
}

std::map<std::string, ara::per::KvsType> Entries(const ara::per::KeyValueStorage& storage) {
    std::map<std::string, ara::per::KvsType> entries;
    for (const auto& key : storage.GetAllKeys()) {
        entries.emplace(key, storage.GetValue(key));
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DataDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(DataDir().Path() / (std::string(kInstance) + ".json"), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::map<std::string, ara::per::KvsType> loaded;
    try {
        ara::per::KeyValueStorage storage(kInstance);
        loaded = Entries(storage);
        storage.SyncToStorage();
    } catch (const ara::per::ExceptionPhysicalStorageError&) {
        return 0;  // A refusal is a fine outcome.
    }
    if (Entries(ara::per::KeyValueStorage(kInstance)) != loaded) {
        std::abort();  // What was loaded does not survive its own writing.
    }
    return 0;
}
