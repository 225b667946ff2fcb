#pragma once

// Recommendations, inventories and searched candidates shared by the upgrade rule tests.

#include "domain/hardware_inventory.h"
#include "services/upgrades/upgrade_candidates.h"
#include "../store/scripted_store_search.h"

#include <QFile>
#include <QJsonDocument>

namespace vyn::test {

inline UpgradeRecommendation recommendation(const QString &category, const QString &title, int minPrice,
                                            int maxPrice, UpgradePriority priority = UpgradePriority::high,
                                            std::optional<int> gain = std::nullopt) {
    UpgradeRecommendation r;
    r.category = category;
    r.title = title;
    r.priority = priority;
    r.minPrice = minPrice;
    r.maxPrice = maxPrice;
    r.gainPercent = gain;
    return r;
}

inline HardwareInventory machine(const QString &cpuName, const QString &socket, const QString &memoryType,
                                 const QString &gpu = QStringLiteral("NVIDIA GeForce GTX 1650")) {
    HardwareInventory inventory;
    inventory.cpuName = cpuName;
    inventory.cpuSocket = socket;
    inventory.memoryType = memoryType;
    inventory.motherboard = QStringLiteral("ASUSTeK TUF GAMING B550M-PLUS");
    inventory.gpus = {GpuDevice{gpu, QStringLiteral("31.0"), 4294967296, QStringLiteral("PCI\\VEN_10DE")}};
    return inventory;
}

// The sample machine the stand-in PowerShell answers for: a Ryzen 5 5600 on an AM4 board with an RTX 3060.
inline HardwareInventory defaultMachine() {
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/machines/default/hardware_scan.json"));
    file.open(QIODevice::ReadOnly);
    return HardwareInventory::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

inline CompatibilityReport report(CompatibilityLevel level) {
    return CompatibilityReport{{{QStringLiteral("Socket"), QStringLiteral("detalhe"), level}}};
}

// A finished search of one candidate with one KaBuM offer at `price` (none without a price).
inline CandidateSearch searched(const QString &query, int score, int tier, std::optional<double> price,
                                std::optional<CompatibilityLevel> level = CompatibilityLevel::compatible) {
    return CandidateSearch{UpgradeCandidate{query, score, tier,
                                            level ? std::optional(report(*level)) : std::nullopt},
                           ScriptedStoreSearch::resultsFor(query, price)};
}

} // namespace vyn::test
