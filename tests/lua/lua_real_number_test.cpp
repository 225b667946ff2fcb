// Reals at and beyond the ends of a double's range, through tonumber and as number literals: each text reads
// as the nearest double, Infinity beyond the largest and a signed zero below the smallest.

#include "real_number_cases.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vyn::lua::test {

// A case is shown by its name: its text may run to a thousand digits.
void PrintTo(const RealNumberCase &c, std::ostream *os) {
    *os << c.name;
}

} // namespace vyn::lua::test

using namespace vyn::lua::test;

namespace {

class TonumberOfReal : public ::testing::TestWithParam<RealNumberCase> {};

TEST_P(TonumberOfReal, ReadsTheNearestDouble) {
    EXPECT_EQ(tonumberOf(GetParam()).toStdString(), expectedOf(GetParam()).toStdString()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(RangeEnds, TonumberOfReal, ::testing::ValuesIn(realNumberCases()),
                         [](const auto &info) { return vyn::test::caseName(info.param.name); });

class NumberLiteralOfReal : public ::testing::TestWithParam<RealNumberCase> {};

TEST_P(NumberLiteralOfReal, ReadsTheNearestDouble) {
    EXPECT_EQ(literalOf(GetParam()).toStdString(), expectedOf(GetParam()).toStdString()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(RangeEnds, NumberLiteralOfReal, ::testing::ValuesIn(numberLiteralCases()),
                         [](const auto &info) { return vyn::test::caseName(info.param.name); });

} // namespace
