#pragma once

// Tolerant readers of the technician scripts' JSON answers. None of them fails: a missing or malformed value
// gives the fallback. A JSON null counts as a missing value everywhere.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace vyn::technician_json {

// The value of `key`; every key of an answer is read through here, by its literal name.
QJsonValue member(const QJsonObject &object, const char *key);

// Absent or null.
bool isMissing(const QJsonValue &value);

// Text: missing gives the fallback; anything else as text (numbers without a fraction as whole numbers,
// true/false as words), trimmed; an empty result gives the fallback.
QString text(const QJsonValue &value, const QString &fallback = QString());

// Whole number: a number rounded half away from zero; anything else as trimmed text parsed as a decimal
// whole number; missing or not a whole number gives the fallback.
qint64 integer(const QJsonValue &value, qint64 fallback = 0);

// Optional whole number: missing stays missing; a number is rounded; a text is trimmed and parsed, missing
// when it is no whole number.
std::optional<qint64> nullableInteger(const QJsonValue &value);

// Decimal: missing stays missing; a number is taken as it is; anything else as text with every "," made a
// "." and parsed (blanks around it ignored), missing when it is no number.
std::optional<double> decimal(const QJsonValue &value);

// List: missing is empty; a list is taken as it is; any other single value becomes a list of that value.
QJsonArray list(const QJsonValue &value);

// Object: an object is taken as it is; anything else is an empty object.
QJsonObject map(const QJsonValue &value);

// `list(value)` with each element as trimmed text, empty texts and missing elements dropped.
QStringList stringList(const QJsonValue &value);

} // namespace vyn::technician_json
