#include "domain/technical_instant.h"

#include "domain/regular_expression_view.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

namespace vyn {

namespace {

// Whole milliseconds, rounded down, and the microseconds left over (0 to 999).
qint64 millisecondsOf(qint64 microseconds) {
    return microseconds >= 0 ? microseconds / 1000 : -((-microseconds + 999) / 1000);
}

} // namespace

TechnicalInstant TechnicalInstant::now() {
    using namespace std::chrono;
    return {duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

TechnicalInstant TechnicalInstant::fromDateTime(const QDateTime &dateTime) {
    return {dateTime.toMSecsSinceEpoch() * 1000};
}

std::optional<TechnicalInstant> TechnicalInstant::fromIso8601(QStringView text) {
    static const QRegularExpression form(
        QStringLiteral(
            R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d):?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?\s*(Z|[+-]\d\d(?::?\d\d)?)?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = matchView(form, text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) {
        return match.capturedView(group).toInt();
    };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;
    QString fraction = match.captured(7).left(6);
    fraction = fraction.leftJustified(6, QLatin1Char('0'));
    const int microseconds = fraction.toInt();
    const QTime time(number(4), number(5), number(6), microseconds / 1000);
    if (!time.isValid())
        return std::nullopt;

    const QString offset = match.captured(8);
    QDateTime dateTime;
    if (offset.isEmpty()) {
        dateTime = QDateTime(date, time);
    } else {
        int offsetSeconds = 0;
        if (offset.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
            const QString digits = offset.mid(1).remove(QLatin1Char(':'));
            const int hours = digits.left(2).toInt();
            const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            offsetSeconds = (hours * 3600 + minutes * 60) * (offset.startsWith(QLatin1Char('-')) ? -1 : 1);
        }
        // Read as UTC, then moved by the offset: any offset the form allows, also beyond a time zone's range.
        dateTime = QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
    }
    if (!dateTime.isValid())
        return std::nullopt;
    return TechnicalInstant{dateTime.toMSecsSinceEpoch() * 1000 + microseconds % 1000};
}

QDateTime TechnicalInstant::toLocalDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(millisecondsOf(microsecondsSinceEpoch));
}

QString TechnicalInstant::localText() const {
    QString formatted = toLocalDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const qint64 rest = microsecondsSinceEpoch - millisecondsOf(microsecondsSinceEpoch) * 1000;
    if (rest != 0)
        formatted += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return formatted;
}

} // namespace vyn
