/*
 * Converts amounts of reais to cents and writes them as text. moneyText does all the formatting;
 * the grouped variants only set its thousands option or turn cents back into reais first.
 */
#include "services/store/money_text.h"

#include <cmath>

namespace vyn {

qint64 centsOf(double amount) {
    return std::llround(amount * 100.0);
}

QString moneyText(double amount, MoneyTextOptions options) {
    QString digits = QString::number(amount, 'f', 2);
    bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    // An amount such as -0.004 formats as "-0.00"; clearing the flag here writes "R$ 0,00".
    if (digits == QLatin1String("0.00"))
        negative = false;
    QString whole = digits.left(digits.size() - 3);
    const QString cents = digits.right(2);
    if (options.thousandsPoint)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, QLatin1Char('.'));
    return QStringLiteral("R$ ") + (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
           cents;
}

QString groupedMoneyText(double amount) {
    return moneyText(amount, {.thousandsPoint = true});
}

QString groupedMoneyTextOfCents(qint64 cents) {
    return groupedMoneyText(static_cast<double>(cents) / 100.0);
}

} // namespace vyn
