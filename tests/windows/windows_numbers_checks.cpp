// Reals at and beyond the ends of a double's range, read by the script engine as built for Windows (libc++):
// the same table as the engine's own tests on Linux (libstdc++), through tonumber and as number literals.

#include "lua/real_number_cases.h"
#include "windows/windows_checks.h"

#include <cstdio>

namespace {

using namespace vyn::windows_checks;
using namespace vyn::lua::test;

void checkReading(const char *reading, const RealNumberCase &c, const QString &got) {
    CHECK_EQ(got, expectedOf(c));
    if (got != expectedOf(c)) {
        std::printf("    %s of %s\n", reading, c.name);
        std::fflush(stdout);
    }
}

void realNumbersReadAsTheNearestDouble() {
    for (const RealNumberCase &c : realNumberCases()) {
        checkReading("tonumber", c, tonumberOf(c));
    }
    for (const RealNumberCase &c : numberLiteralCases()) {
        checkReading("number literal", c, literalOf(c));
    }
}

} // namespace

VYN_WINDOWS_CHECK_GROUP(realNumbersReadAsTheNearestDouble);
