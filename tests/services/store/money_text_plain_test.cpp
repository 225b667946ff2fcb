/*
 * Checks `moneyText` with and without `thousandsPoint`. Both forms round to two places before
 * writing, so 999.995 becomes 1000,00 and then groups as 1.000,00. The minus sign stays in front
 * of the digits, as in -12,35 and -5.500,00.
 */
#include "services/store/money_text.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(MoneyText, ThousandsPointGroupsOnlyTheWholePart) {
    const MoneyTextOptions grouped{.thousandsPoint = true};
    const struct {
        double amount;
        const char *plain;
        const char *withPoint;
    } cases[] = {
        {0, "R$ 0,00", "R$ 0,00"},
        {999.995, "R$ 1000,00", "R$ 1.000,00"}, // rounding carries into the thousands
        {1234.5, "R$ 1234,50", "R$ 1.234,50"},
        {123456.78, "R$ 123456,78", "R$ 123.456,78"},
        {1234567, "R$ 1234567,00", "R$ 1.234.567,00"},
        {-12.345, "R$ -12,35", "R$ -12,35"},
        {-5500, "R$ -5500,00", "R$ -5.500,00"},
    };
    // Each amount is checked in both forms, with the amount streamed into the failure message.
    for (const auto &c : cases) {
        EXPECT_EQ(moneyText(c.amount), QString::fromUtf8(c.plain)) << c.amount;
        EXPECT_EQ(moneyText(c.amount, grouped), QString::fromUtf8(c.withPoint)) << c.amount;
    }
}

} // namespace
} // namespace vyn
