/*
 * Checks that readStartFlags turns flags on only for arguments written exactly as
 * --open-general-diagnostic or --open-system-repair, in any order and among other arguments, and
 * ignores any change of case, attached value, prefix, suffix or surrounding blank.
 */
#include "features/shell/vyn_core_app.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

struct FlagCase {
    const char *name;
    QStringList arguments;
    VynStartFlags expected;
};

class StartFlagsTest : public testing::TestWithParam<FlagCase> {};

TEST_P(StartFlagsTest, ReadsOnlyExactArguments) {
    const FlagCase &c = GetParam();
    EXPECT_EQ(readStartFlags(c.arguments), c.expected) << c.name;
}

const VynStartFlags none{};
// Each of the two arguments turns on its own pair of fields; both together set all four.
const VynStartFlags general{true, true, false, false};
const VynStartFlags repair{false, false, true, true};
const VynStartFlags both{true, true, true, true};

INSTANTIATE_TEST_SUITE_P(
    Arguments, StartFlagsTest,
    testing::Values(
        FlagCase{"no arguments", {}, none}, FlagCase{"general", {"--open-general-diagnostic"}, general},
        FlagCase{"repair", {"--open-system-repair"}, repair},
        FlagCase{"both in either order", {"--open-system-repair", "x", "--open-general-diagnostic"}, both},
        FlagCase{"letter case", {"--Open-System-Repair", "--OPEN-GENERAL-DIAGNOSTIC"}, none},
        FlagCase{"value after =", {"--open-system-repair=1", "--open-general-diagnostic=true"}, none},
        FlagCase{
            "prefix or suffix", {"--open-system", "--open-system-repair-now", "-open-system-repair"}, none},
        FlagCase{"blanks around", {" --open-system-repair", "--open-general-diagnostic "}, none}),
    [](const testing::TestParamInfo<FlagCase> &info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes _, as in no_arguments.
        std::string name = info.param.name;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
} // namespace vyn
