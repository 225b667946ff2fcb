#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace vyn {

// An instant to the microsecond. Windows writes the times of its events with seven decimals of seconds and
// QDateTime keeps milliseconds only, so the technician reports hold their times in this form.
struct TechnicalInstant {
    qint64 microsecondsSinceEpoch = 0; // since 1970-01-01 00:00 UTC

    // The current time of the system clock.
    static TechnicalInstant now();
    static TechnicalInstant fromDateTime(const QDateTime &dateTime);

    // An ISO 8601 date-time: "2025-03-14T09:26:53.5894123-03:00", with "T" or a blank between date and time;
    // seconds, their fraction (any number of digits, kept to the microsecond, the rest cut) and the offset
    // ("Z", "+hh:mm", "+hhmm" or "+hh") may be left out, and without an offset the time is local. The date
    // alone is midnight local time. None for anything else, or a date or time out of range.
    static std::optional<TechnicalInstant> fromIso8601(QStringView text);

    // The local time, to the millisecond.
    QDateTime toLocalDateTime() const;

    // Local time as "yyyy-MM-dd HH:mm:ss.zzz", with the three digits of microseconds appended when they are
    // not zero ("2025-03-14 09:26:53.589" or "2025-03-14 09:26:53.589412").
    QString localText() const;

    auto operator<=>(const TechnicalInstant &) const = default;
};

} // namespace vyn
