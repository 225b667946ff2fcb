#pragma once

#include "domain/hardware_inventory.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace vyn::test {

// A sample machine of tests/fixtures/rules, read through the scan reader.
inline HardwareInventory rulesMachine(const QString &name) {
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/rules/") + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("missing fixture " + name.toStdString());
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        throw std::runtime_error("fixture is not a JSON object: " + name.toStdString());
    }
    return HardwareInventory::fromJson(document.object());
}

// A machine made of the given scan members only, read through the same reader.
inline HardwareInventory scannedMachine(const QJsonObject &scan) {
    return HardwareInventory::fromJson(scan);
}

} // namespace vyn::test
