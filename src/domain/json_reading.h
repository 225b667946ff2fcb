#pragma once

// Tolerant readers of the JSON the scripts and store pages give. None of them fails: a missing or malformed
// value gives the fallback. A JSON null counts as a missing value everywhere.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace vyn::json {

// How a number is written as text.
enum class NumberText {
    // A whole number below 9e15 in magnitude as its digits; any other number in the shorter of its decimal
    // and exponent forms.
    wholeDigits,
    // The shortest digits that read back as the number, in decimal notation while the number has at most
    // 16 places before the point (as QVariant writes a double).
    plain,
};

// What a whole number read from a JSON number beyond the range of qint64 gives.
enum class OutOfRange {
    fallback,
    nearest, // the nearest number inside the range
};

// What a decimal read from a text that spells an infinity or "nan" gives.
enum class NonFinite {
    missing,
    kept,
};

// The value of `key`; every key of a script's answer is read through here, by its literal name (values that
// come from elsewhere, such as nvidia-smi's columns, are read with QJsonObject::value).
QJsonValue member(const QJsonObject &object, const char *key);

// Gathers the name of every key `member` reads, on any thread, while it exists: what the checker of the
// scripts compares with the keys each script writes. At most one exists at a time.
class KeyReadRecording {
public:
    KeyReadRecording();
    ~KeyReadRecording();
    KeyReadRecording(const KeyReadRecording &) = delete;
    KeyReadRecording &operator=(const KeyReadRecording &) = delete;

    // The keys read so far, each once, sorted.
    QStringList keys() const;
};

// Absent or null.
bool isMissing(const QJsonValue &value);

// The text form of any value, untrimmed (true/false as words, lists and objects as compact JSON); the
// empty text for a missing one.
QString textForm(const QJsonValue &value, NumberText numbers = NumberText::wholeDigits);

// Text: missing gives the fallback; anything else as text (numbers without a fraction as whole numbers,
// true/false as words), trimmed; an empty result gives the fallback.
QString text(const QJsonValue &value, const QString &fallback = QString());

// Whole number: a number rounded half away from zero; anything else as trimmed text parsed as a decimal
// whole number; missing or not a whole number gives the fallback.
qint64 integer(const QJsonValue &value, qint64 fallback = 0, OutOfRange outOfRange = OutOfRange::fallback);

// Optional whole number: missing stays missing; a number is rounded; a text is trimmed and parsed, missing
// when it is no whole number.
std::optional<qint64> nullableInteger(const QJsonValue &value);

// Decimal: missing stays missing; a number is taken as it is; anything else as text with every "," made a
// "." and parsed (blanks around it ignored), missing when it is no number.
std::optional<double> decimal(const QJsonValue &value, NonFinite nonFinite = NonFinite::missing);

// List: missing is empty; a list is taken as it is; any other single value becomes a list of that value.
QJsonArray list(const QJsonValue &value);

// Object: an object is taken as it is; anything else is an empty object.
QJsonObject map(const QJsonValue &value);

// `list(value)` with each element as trimmed text, empty texts and missing elements dropped.
QStringList stringList(const QJsonValue &value);

} // namespace vyn::json
