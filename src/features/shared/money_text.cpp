/*
 * Writes reais from the two-decimal text of the amount: the sign is lifted off, the whole part is
 * optionally grouped by threes, and the parts are joined again around a comma.
 */
#include "features/shared/money_text.h"

namespace vyn {

QString moneyText(double amount, MoneyTextOptions options) {
    QString digits = QString::number(amount, 'f', 2);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    QString whole = digits.left(digits.size() - 3);
    const QString cents = digits.right(2);
    if (options.thousandsPoint)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, QLatin1Char('.'));
    return QStringLiteral("R$ ") + (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
           cents;
}

} // namespace vyn
