// One libFuzzer harness: the entry named by VYN_FUZZ_ENTRY (fuzz_entries.h) on every input.

#include "fuzz_entries.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const vyn::fuzz::FuzzEntry &entry() {
    static const vyn::fuzz::FuzzEntry *const found = [] {
        const vyn::fuzz::FuzzEntry *e = vyn::fuzz::findFuzzEntry(VYN_FUZZ_ENTRY);
        if (!e) {
            std::fprintf(stderr, "no fuzz entry named %s\n", VYN_FUZZ_ENTRY);
            std::abort();
        }
        return e;
    }();
    return *found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    entry().run(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
