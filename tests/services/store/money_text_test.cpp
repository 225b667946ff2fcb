/*
 * Checks `groupedMoneyText`: thousands are grouped by points and negatives keep their minus.
 * Amounts that round to zero cents, such as -0.0 and -0.004, print as R$ 0,00 with no minus sign.
 */
#include "services/store/money_text.h"

#include <gtest/gtest.h>

using namespace vyn;

TEST(GroupedMoneyText, GroupsThousandsByAPointAndNeverWritesMinusZero) {
    struct Case {
        double amount;
        const char *text;
    };
    for (const Case c : {Case{1234.5, "R$ 1.234,50"}, Case{999, "R$ 999,00"}, Case{1000000, "R$ 1.000.000,00"},
                         Case{-500, "R$ -500,00"}, Case{-1234.5, "R$ -1.234,50"}, Case{0, "R$ 0,00"},
                         Case{-0.0, "R$ 0,00"}, Case{-0.004, "R$ 0,00"}, Case{0.005, "R$ 0,01"},
                         Case{100000, "R$ 100.000,00"}, Case{1650 - 249.90 - 1099.90, "R$ 300,20"}})
        EXPECT_EQ(groupedMoneyText(c.amount), QString::fromUtf8(c.text)) << c.amount;
    // Subtracting in whole cents gives exactly the cents of 300.20, matching the last formatted
    // case.
    EXPECT_EQ(centsOf(1650.0) - centsOf(249.90) - centsOf(1099.90), centsOf(300.20));
}
