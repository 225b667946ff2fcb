#pragma once

#include <QString>
#include <QtGlobal>

namespace vyn {

// An amount in whole cents, rounded half away from zero. Money is compared and added in cents, so 1,650 minus
// 249.90 and 1,099.90 leaves exactly 300.20.
qint64 centsOf(double amount);

// The money text of the upgrades and compare screens: "R$ ", the integer digits grouped in threes by ".", a
// comma and two decimals (rounded). 1234.5 gives "R$ 1.234,50", -500 gives "R$ -500,00"; an amount that
// rounds to zero cents is written without a sign, "R$ 0,00".
QString groupedMoneyText(double amount);
// The same text for an amount already in cents.
QString groupedMoneyTextOfCents(qint64 cents);

} // namespace vyn
