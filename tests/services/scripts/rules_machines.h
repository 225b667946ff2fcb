#pragma once

#include "domain/hardware_inventory.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <stdexcept>

namespace vyn::test {

// The scan object of a sample machine of tests/fixtures/rules.
inline QJsonObject rulesScan(const QString &name) {
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/rules/") + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("missing fixture " + name.toStdString());
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        throw std::runtime_error("fixture is not a JSON object: " + name.toStdString());
    }
    return document.object();
}

// A sample machine of tests/fixtures/rules, read through the scan reader.
inline HardwareInventory rulesMachine(const QString &name) {
    return HardwareInventory::fromJson(rulesScan(name));
}

// A machine made of the given scan members only, read through the same reader.
inline HardwareInventory scannedMachine(const QJsonObject &scan) {
    return HardwareInventory::fromJson(scan);
}

// The scan object with one member of one of its sections replaced.
inline QJsonObject withMember(QJsonObject scan, const QString &section, const QString &key,
                              const QJsonValue &value) {
    QJsonObject part = scan.value(section).toObject();
    part.insert(key, value);
    scan.insert(section, part);
    return scan;
}

} // namespace vyn::test
