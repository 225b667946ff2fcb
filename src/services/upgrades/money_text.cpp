/*
 * Rounds amounts to whole cents and writes them as grouped money text; the double overload rounds
 * first, so both share one formatter.
 */
#include "services/upgrades/money_text.h"

#include <cmath>
#include <cstdlib>

namespace vyn {

qint64 centsOf(double amount) {
    return std::llround(amount * 100.0);
}

QString groupedMoneyText(double amount) {
    return groupedMoneyTextOfCents(centsOf(amount));
}

QString groupedMoneyTextOfCents(qint64 cents) {
    const qint64 whole = std::llabs(cents) / 100;
    const qint64 fraction = std::llabs(cents) % 100;
    const QString digits = QString::number(whole);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A dot goes before each digit with a multiple of three digits to its right: "1234567"
        // gives "1.234.567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(u'.');
        grouped.append(digits[i]);
    }
    return QStringLiteral("R$ ") + (cents < 0 ? QStringLiteral("-") : QString()) + grouped + u',' +
           QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
}

} // namespace vyn
