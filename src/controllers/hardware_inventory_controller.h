#pragma once

#include "domain/hardware_inventory.h"
#include "domain/lua_analysis.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vyn {

// Phase of the inventory controller, in this order.
enum class HardwareScanState { idle, scanning, success, error };

// Colour role of the top bar's scan badge; the screens map it onto the theme's colours.
enum class HardwareScanColourRole { mutedText, secondaryText, success, error };

// The top bar's badge text of a state: "Pronto para escanear", "Analisando PC", "PC analisado",
// "Falha na análise".
QString hardwareScanBadgeText(HardwareScanState state);
// The colour role of that badge.
HardwareScanColourRole hardwareScanBadgeColourRole(HardwareScanState state);
// The boot screen's status line of a state.
QString hardwareScanBootStatus(HardwareScanState state);

// The one holder of hardware state in the program: the last inventory, its upgrade recommendations and its
// script analysis. Every screen reads HardwareInventoryController::instance() and listens to changed().
class HardwareInventoryController : public QObject {
    Q_OBJECT

public:
    // The hardware scan.
    using Scanner = std::function<QCoro::Task<HardwareInventory>()>;
    // The upgrade rules for one inventory.
    using RecommendationRules = std::function<QList<UpgradeRecommendation>(const HardwareInventory &)>;
    // The analyzer script for one inventory.
    using Analyzer = std::function<QCoro::Task<LuaAnalysis>(HardwareInventory)>;

    HardwareInventoryController(Scanner scanner, RecommendationRules recommendationRules, Analyzer analyzer,
                                QObject *parent = nullptr);

    // The process-wide controller wired to the real services. Created on first use and never destroyed.
    static HardwareInventoryController &instance();

    HardwareScanState state() const { return state_; }
    // The inventory of the last scan that yielded one; none before the first.
    const std::optional<HardwareInventory> &inventory() const { return inventory_; }
    // The upgrade rules' result for that inventory.
    const QList<UpgradeRecommendation> &recommendations() const { return recommendations_; }
    // The analyzer's result for that inventory; none when the analyzer failed.
    const std::optional<LuaAnalysis> &luaAnalysis() const { return luaAnalysis_; }
    // Text form of the analyzer's last failure.
    const std::optional<QString> &luaError() const { return luaError_; }

    // Scans the machine and keeps the result. Does nothing while a scan runs; never fails. Each accepted call
    // notifies twice: once with scanning, once with success or error.
    QCoro::Task<void> scan();

Q_SIGNALS:
    void changed();

private:
    Scanner scanner_;
    RecommendationRules recommendationRules_;
    Analyzer analyzer_;
    HardwareScanState state_ = HardwareScanState::idle;
    std::optional<HardwareInventory> inventory_;
    QList<UpgradeRecommendation> recommendations_;
    std::optional<LuaAnalysis> luaAnalysis_;
    std::optional<QString> luaError_;
};

} // namespace vyn
