#pragma once

// The stand-in's sample machine (tests/fixtures/machines/default) for the screens that start from a scanned PC.

#include "controllers/hardware_inventory_controller.h"
#include "domain/hardware_inventory.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "support/run_task.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <memory>

namespace vyn::test {

// The sample machine as its hardware scan reads.
inline HardwareInventory defaultMachine() {
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/machines/default/hardware_scan.json"));
    file.open(QIODevice::ReadOnly);
    return HardwareInventory::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

// An inventory controller that has scanned the sample machine, with the upgrade rules and no script analysis.
inline std::unique_ptr<HardwareInventoryController> scannedDefaultMachine() {
    auto controller = std::make_unique<HardwareInventoryController>(
        []() -> QCoro::Task<HardwareInventory> { co_return defaultMachine(); },
        [](const HardwareInventory &pc) { return UpgradeRecommendationService().evaluate(pc); },
        [](HardwareInventory) -> QCoro::Task<LuaAnalysis> { co_return LuaAnalysis{}; });
    test::runTask(controller->scan(), std::chrono::seconds(10));
    return controller;
}

} // namespace vyn::test
