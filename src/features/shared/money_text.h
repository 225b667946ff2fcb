#pragma once

#include <QString>

namespace vyn {

// How an amount of reais is written.
struct MoneyTextOptions {
    // Groups the thousands with a point ("R$ 1.234,50"); without it "R$ 1234,50".
    bool thousandsPoint = false;
};

// "R$ " and the amount rounded to two decimals with a decimal comma: "R$ 1234,50", "R$ -12,35".
QString moneyText(double amount, MoneyTextOptions options = {});

} // namespace vyn
