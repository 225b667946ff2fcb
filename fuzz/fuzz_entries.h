#pragma once

// The entry points the fuzzers drive, one per reader of outside input. The libFuzzer harnesses
// (fuzz/harness.cpp) and the replay test of the kept inputs (tests/services/fuzz_inputs_test.cpp) call the
// same functions.
//
// An entry returns normally when the input is handled: read, or refused with the error its reader documents
// for bad input. Anything else escapes: an exception of another kind, a bundled script's failure, a broken
// promise of the reader (checked with FuzzFault) — and of course crashes, hangs and memory errors, which the
// sanitizers report.

#include <QByteArray>

#include <span>
#include <stdexcept>
#include <string>

namespace vyn::fuzz {

// A reader broke one of its promises on an input.
class FuzzFault : public std::logic_error {
public:
    explicit FuzzFault(const std::string &what)
        : std::logic_error(what) {}
};

struct FuzzEntry {
    const char *name; // the harness's name, and the folder of its corpus and kept inputs
    void (*run)(const QByteArray &input);
};

// Every entry, in a fixed order.
std::span<const FuzzEntry> fuzzEntries();
// The entry of that name, or null.
const FuzzEntry *findFuzzEntry(const char *name);

// The steps and bytes a script run of the "script_run" entry may spend; one more ends the run.
inline constexpr long long kScriptRunSteps = 20000;
inline constexpr long long kScriptRunBytes = 256LL << 20;

} // namespace vyn::fuzz
