#include "domain/json_reading.h"
#include "domain/json_read_recording.h"

#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

#include <QMutex>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vyn::json {

namespace {

std::optional<qint64> rounded(double number, OutOfRange outOfRange) {
    constexpr double limit = 9.2e18; // inside the range of qint64
    if (!std::isfinite(number))
        return std::nullopt;
    if (std::abs(number) > limit) {
        if (outOfRange == OutOfRange::fallback)
            return std::nullopt;
        number = std::clamp(number, -limit, limit);
    }
    return std::llround(number);
}

std::optional<qint64> parsedInteger(const QJsonValue &value, OutOfRange outOfRange) {
    if (isMissing(value))
        return std::nullopt;
    if (value.isDouble())
        return rounded(value.toDouble(), outOfRange);
    bool ok = false;
    const qint64 parsed = textForm(value).trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

} // namespace

QString textForm(const QJsonValue &value, NumberText numbers) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        if (numbers == NumberText::plain)
            return value.toVariant().toString();
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

namespace {

// The keys of the open KeyReadRecording; `recording` is false while none is open, so a read costs one load.
std::atomic<bool> recording{false};
QMutex recordedMutex;
QSet<QString> recordedKeys;
QStringList recordedReadList;

QString readForm(const char *key, const QJsonValue &value) {
    QString form = QString::fromLatin1(key) + QLatin1Char('=');
    switch (value.type()) {
    case QJsonValue::Array:
        return form + QLatin1Char('[') + QString::number(value.toArray().size()) + QLatin1Char(']');
    case QJsonValue::Object:
        return form + QStringLiteral("{}");
    case QJsonValue::Undefined:
        return form + QStringLiteral("missing");
    default: {
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return form + QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    }
    }
}

} // namespace

QJsonValue member(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (recording.load(std::memory_order_relaxed)) {
        const QMutexLocker lock(&recordedMutex);
        recordedKeys.insert(QString::fromLatin1(key));
        recordedReadList.append(readForm(key, value));
    }
    return value;
}

KeyReadRecording::KeyReadRecording() {
    const QMutexLocker lock(&recordedMutex);
    recordedKeys.clear();
    recordedReadList.clear();
    recording.store(true);
}

KeyReadRecording::~KeyReadRecording() {
    recording.store(false);
    const QMutexLocker lock(&recordedMutex);
    recordedKeys.clear();
    recordedReadList.clear();
}

QStringList recordedReads() {
    const QMutexLocker lock(&recordedMutex);
    return recordedReadList;
}

QStringList KeyReadRecording::keys() const {
    const QMutexLocker lock(&recordedMutex);
    QStringList keys(recordedKeys.begin(), recordedKeys.end());
    keys.sort();
    return keys;
}

bool isMissing(const QJsonValue &value) {
    return value.isNull() || value.isUndefined();
}

QString text(const QJsonValue &value, const QString &fallback) {
    if (isMissing(value))
        return fallback;
    const QString trimmed = textForm(value).trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

qint64 integer(const QJsonValue &value, qint64 fallback, OutOfRange outOfRange) {
    return parsedInteger(value, outOfRange).value_or(fallback);
}

std::optional<qint64> nullableInteger(const QJsonValue &value) {
    return parsedInteger(value, OutOfRange::fallback);
}

std::optional<double> decimal(const QJsonValue &value, NonFinite nonFinite) {
    if (isMissing(value))
        return std::nullopt;
    if (value.isDouble())
        return value.toDouble();
    QString form = textForm(value).trimmed();
    form.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double parsed = form.toDouble(&ok);
    if (!ok || (nonFinite == NonFinite::missing && !std::isfinite(parsed)))
        return std::nullopt;
    return parsed;
}

QJsonArray list(const QJsonValue &value) {
    if (isMissing(value))
        return {};
    if (value.isArray())
        return value.toArray();
    return QJsonArray{value};
}

QJsonObject map(const QJsonValue &value) {
    return value.isObject() ? value.toObject() : QJsonObject();
}

QStringList stringList(const QJsonValue &value) {
    QStringList texts;
    for (const QJsonValue &element : list(value)) {
        const QString entry = text(element);
        if (!entry.isEmpty())
            texts.append(entry);
    }
    return texts;
}

} // namespace vyn::json
