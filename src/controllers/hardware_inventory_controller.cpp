#include "controllers/hardware_inventory_controller.h"

#include "controllers/failure_text.h"

#include "domain/errors.h"
#include "lua/lua_errors.h"
#include "services/scan/hardware_scanner_service.h"
#include "services/scripts/lua_analyzer_service.h"
#include "services/analysis/upgrade_recommendation_service.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace vyn {

QString hardwareScanBadgeText(HardwareScanState state) {
    switch (state) {
    case HardwareScanState::idle:
        return QStringLiteral("Pronto para escanear");
    case HardwareScanState::scanning:
        return QStringLiteral("Analisando PC");
    case HardwareScanState::success:
        return QStringLiteral("PC analisado");
    case HardwareScanState::error:
        return QStringLiteral("Falha na análise");
    }
    return {};
}

HardwareScanColourRole hardwareScanBadgeColourRole(HardwareScanState state) {
    switch (state) {
    case HardwareScanState::idle:
        return HardwareScanColourRole::mutedText;
    case HardwareScanState::scanning:
        return HardwareScanColourRole::secondaryText;
    case HardwareScanState::success:
        return HardwareScanColourRole::success;
    case HardwareScanState::error:
        return HardwareScanColourRole::error;
    }
    return HardwareScanColourRole::mutedText;
}

QString hardwareScanBootStatus(HardwareScanState state) {
    switch (state) {
    case HardwareScanState::idle:
        return QStringLiteral("PREPARANDO LEITURA DO SISTEMA");
    case HardwareScanState::scanning:
        return QStringLiteral("ANALISANDO O SEU PC");
    case HardwareScanState::success:
        return QStringLiteral("HARDWARE IDENTIFICADO");
    case HardwareScanState::error:
        return QStringLiteral("PAINEL PRONTO PARA CONTINUAR");
    }
    return {};
}

HardwareInventoryController::HardwareInventoryController(Scanner scanner,
                                                         RecommendationRules recommendationRules,
                                                         Analyzer analyzer, QObject *parent)
    : QObject(parent)
    , scanner_(std::move(scanner))
    , recommendationRules_(std::move(recommendationRules))
    , analyzer_(std::move(analyzer)) {}

QCoro::Task<void> HardwareInventoryController::scan() {
    // The guard and the state change happen before the first wait, so a second call in the same turn of the
    // event loop is already turned away.
    if (state_ == HardwareScanState::scanning)
        co_return;
    state_ = HardwareScanState::scanning;
    luaError_.reset();
    Q_EMIT changed();

    QPointer<HardwareInventoryController> self(this);
    std::optional<HardwareInventory> scanned;
    try {
        scanned = co_await scanner_();
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!scanned) {
        // A failed scan keeps everything from before: the inventory, its recommendations and its analysis stay
        // those of the last successful scan.
        state_ = HardwareScanState::error;
        Q_EMIT changed();
        co_return;
    }

    // Each result is stored as soon as it is made, so failing upgrade rules leave the new inventory beside the
    // previous recommendations and analysis.
    inventory_ = std::move(scanned);
    try {
        recommendations_ = recommendationRules_(*inventory_);
    } catch (...) {
        state_ = HardwareScanState::error;
        Q_EMIT changed();
        co_return;
    }
    std::optional<LuaAnalysis> analysis;
    std::optional<QString> analyzerError;
    try {
        analysis = co_await analyzer_(*inventory_);
    } catch (...) {
        analyzerError = failureText(std::current_exception(), FailureTextForm::typed);
    }
    if (!self)
        co_return;
    luaAnalysis_ = std::move(analysis);
    luaError_ = std::move(analyzerError);
    state_ = HardwareScanState::success;
    Q_EMIT changed();
}

HardwareInventoryController &HardwareInventoryController::instance() {
    // Allocated once and never destroyed, so it never outlives the application object's teardown.
    static HardwareInventoryController *const controller = new HardwareInventoryController(
        []() -> QCoro::Task<HardwareInventory> {
            const HardwareScannerService scanner;
            co_return co_await scanner.scan();
        },
        [](const HardwareInventory &inventory) { return UpgradeRecommendationService{}.evaluate(inventory); },
        [](HardwareInventory inventory) -> QCoro::Task<LuaAnalysis> {
            const LuaAnalyzerService analyzer;
            co_return co_await analyzer.analyze(std::move(inventory));
        });
    return *controller;
}

} // namespace vyn
