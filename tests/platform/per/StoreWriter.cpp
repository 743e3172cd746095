// Writes records into a key-value storage without end, printing the number of
// each record once it is stored, until it is killed.
#include <cstdio>

#include "platform/per/KeyValueStorage.h"
#include "tests/platform/per/StoreRecord.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: per_store_writer <instance>\n");
        return 2;
    }
    ara::per::KeyValueStorage storage(argv[1]);
    unsigned long next = 0;
    const auto stored = storage.GetValue("record");
    if (stored.GetStatus() == 0) {
        next = pnc::test::StoreRecordNumber(stored.GetString()).value_or(0) + 1;
    }
    for (;; ++next) {
        storage.SetValue("record", ara::per::KvsType(pnc::test::StoreRecord(next)));
        std::printf("%lu\n", next);
        std::fflush(stdout);
    }
}
