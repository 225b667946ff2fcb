#pragma once

#include <QString>
#include <QtGlobal>

namespace vyn {

// An amount in whole cents, rounded half away from zero. Money is compared and added in cents, so 1,650 minus
// 249.90 and 1,099.90 leaves exactly 300.20.
qint64 centsOf(double amount);

// How an amount of reais is written.
struct MoneyTextOptions {
    // Groups the thousands with a point ("R$ 1.234,50"); without it "R$ 1234,50".
    bool thousandsPoint = false;
};

// "R$ " and the amount rounded to two decimals with a decimal comma: "R$ 1234,50", "R$ -12,35"; an amount that
// rounds to zero cents is written without a sign. The market and PC builder screens write it without the
// thousands point, the upgrades and compare screens with it.
QString moneyText(double amount, MoneyTextOptions options = {});

// The money text of the upgrades and compare screens: "R$ ", the integer digits grouped in threes by ".", a
// comma and two decimals (rounded). 1234.5 gives "R$ 1.234,50", -500 gives "R$ -500,00"; an amount that
// rounds to zero cents is written without a sign, "R$ 0,00".
QString groupedMoneyText(double amount);
// The same text for an amount already in cents.
QString groupedMoneyTextOfCents(qint64 cents);

} // namespace vyn
