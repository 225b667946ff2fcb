#include "controllers/hardware_inventory_controller.h"

#include "domain/errors.h"
#include "support/run_task.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <variant>

using namespace std::chrono_literals;

namespace vyn {
namespace {

HardwareInventory machine(const QString &cpu) {
    HardwareInventory inventory;
    inventory.cpuName = cpu;
    inventory.cpuCores = 6;
    inventory.memoryTotalBytes = 16LL << 30;
    return inventory;
}

UpgradeRecommendation suggestion(const QString &title) {
    UpgradeRecommendation recommendation;
    recommendation.category = QStringLiteral("Armazenamento");
    recommendation.title = title;
    return recommendation;
}

struct ScanFailed : std::runtime_error {
    ScanFailed()
        : std::runtime_error("scan failed") {}
};

// Scripted collaborators: each scan takes the next outcome; every wait passes through the event loop.
struct Collaborators {
    std::deque<std::optional<HardwareInventory>> scans; // none: the scan fails
    bool rulesFail = false;
    bool analyzerFails = false;
    int scanCalls = 0;
    int analyzeCalls = 0;
    QString lastAnalyzedCpu;

    std::unique_ptr<HardwareInventoryController> controller() {
        return std::make_unique<HardwareInventoryController>(
            [this]() -> QCoro::Task<HardwareInventory> {
                ++scanCalls;
                auto outcome = scans.front();
                scans.pop_front();
                co_await QCoro::sleepFor(1ms);
                if (!outcome)
                    throw ScanFailed();
                co_return *outcome;
            },
            [this](const HardwareInventory &inventory) {
                if (rulesFail)
                    throw std::runtime_error("rules failed");
                return QList<UpgradeRecommendation>{suggestion(QStringLiteral("para ") + inventory.cpuName)};
            },
            [this](HardwareInventory inventory) -> QCoro::Task<LuaAnalysis> {
                ++analyzeCalls;
                lastAnalyzedCpu = inventory.cpuName;
                co_await QCoro::sleepFor(1ms);
                if (analyzerFails)
                    throw FormatError(QStringLiteral("Resposta inválida do analisador Lua."));
                co_return LuaAnalysis{70, QStringLiteral("resumo de ") + inventory.cpuName};
            });
    }
};

// The states seen by a listener, one per notification.
struct Listener {
    QList<HardwareScanState> states;
    QList<std::optional<QString>> errors;

    void attach(HardwareInventoryController &controller) {
        QObject::connect(&controller, &HardwareInventoryController::changed, [this, &controller] {
            states.append(controller.state());
            errors.append(controller.luaError());
        });
    }
};

TEST(HardwareInventoryController, StartsIdleWithNothing) {
    Collaborators fakes;
    auto controller = fakes.controller();
    EXPECT_EQ(controller->state(), HardwareScanState::idle);
    EXPECT_FALSE(controller->inventory());
    EXPECT_TRUE(controller->recommendations().isEmpty());
    EXPECT_FALSE(controller->luaAnalysis());
    EXPECT_FALSE(controller->luaError());
}

TEST(HardwareInventoryController, SuccessfulScanKeepsAllThreeAndNotifiesTwice) {
    Collaborators fakes;
    fakes.scans = {machine(QStringLiteral("Ryzen 5 5600"))};
    auto controller = fakes.controller();
    Listener listener;
    listener.attach(*controller);

    test::runTask(controller->scan(), 5s);

    EXPECT_EQ(listener.states, (QList{HardwareScanState::scanning, HardwareScanState::success}));
    ASSERT_TRUE(controller->inventory());
    EXPECT_EQ(controller->inventory()->cpuName, QStringLiteral("Ryzen 5 5600"));
    ASSERT_EQ(controller->recommendations().size(), 1);
    EXPECT_EQ(controller->recommendations().first().title, QStringLiteral("para Ryzen 5 5600"));
    ASSERT_TRUE(controller->luaAnalysis());
    EXPECT_EQ(*controller->luaAnalysis(), (LuaAnalysis{70, QStringLiteral("resumo de Ryzen 5 5600")}));
    EXPECT_EQ(fakes.lastAnalyzedCpu, QStringLiteral("Ryzen 5 5600"));
    EXPECT_FALSE(controller->luaError());
}

TEST(HardwareInventoryController, SecondCallWhileScanningIsIgnored) {
    Collaborators fakes;
    fakes.scans = {machine(QStringLiteral("A")), machine(QStringLiteral("B"))};
    auto controller = fakes.controller();
    Listener listener;
    listener.attach(*controller);

    auto first = controller->scan();
    auto second = controller->scan(); // same turn of the event loop
    EXPECT_EQ(listener.states.size(), 1);
    test::runTask(std::move(second), 5s);
    test::runTask(std::move(first), 5s);

    EXPECT_EQ(fakes.scanCalls, 1);
    EXPECT_EQ(fakes.analyzeCalls, 1);
    EXPECT_EQ(listener.states, (QList{HardwareScanState::scanning, HardwareScanState::success}));
    EXPECT_EQ(controller->inventory()->cpuName, QStringLiteral("A"));
}

TEST(HardwareInventoryController, FirstScanFailingLeavesNoData) {
    Collaborators fakes;
    fakes.scans = {std::nullopt};
    auto controller = fakes.controller();
    Listener listener;
    listener.attach(*controller);

    test::runTask(controller->scan(), 5s);

    EXPECT_EQ(listener.states, (QList{HardwareScanState::scanning, HardwareScanState::error}));
    EXPECT_FALSE(controller->inventory());
    EXPECT_TRUE(controller->recommendations().isEmpty());
    EXPECT_FALSE(controller->luaAnalysis());
    EXPECT_EQ(fakes.analyzeCalls, 0);
}

TEST(HardwareInventoryController, FailedScanKeepsThePreviousResult) {
    Collaborators fakes;
    fakes.scans = {machine(QStringLiteral("A")), std::nullopt};
    auto controller = fakes.controller();
    test::runTask(controller->scan(), 5s);
    Listener listener;
    listener.attach(*controller);

    test::runTask(controller->scan(), 5s);

    EXPECT_EQ(listener.states, (QList{HardwareScanState::scanning, HardwareScanState::error}));
    EXPECT_EQ(controller->inventory()->cpuName, QStringLiteral("A"));
    EXPECT_EQ(controller->recommendations().first().title, QStringLiteral("para A"));
    EXPECT_EQ(controller->luaAnalysis()->summary, QStringLiteral("resumo de A"));
    EXPECT_EQ(hardwareScanBadgeText(controller->state()), QStringLiteral("Falha na análise"));
}

TEST(HardwareInventoryController, FailingUpgradeRulesKeepTheNewInventoryBesideThePreviousRecommendations) {
    Collaborators fakes;
    fakes.scans = {machine(QStringLiteral("A")), machine(QStringLiteral("B"))};
    auto controller = fakes.controller();
    test::runTask(controller->scan(), 5s);
    fakes.rulesFail = true;

    test::runTask(controller->scan(), 5s);

    EXPECT_EQ(controller->state(), HardwareScanState::error);
    // The new inventory is kept; the recommendations and the analysis stay those of the previous scan.
    EXPECT_EQ(controller->inventory()->cpuName, QStringLiteral("B"));
    EXPECT_EQ(controller->recommendations().first().title, QStringLiteral("para A"));
    EXPECT_EQ(controller->luaAnalysis()->summary, QStringLiteral("resumo de A"));
    EXPECT_EQ(fakes.analyzeCalls, 1);
}

TEST(HardwareInventoryController, FailingAnalyzerStillEndsTheScanSuccessfully) {
    Collaborators fakes;
    fakes.scans = {machine(QStringLiteral("A")), machine(QStringLiteral("B")), machine(QStringLiteral("C"))};
    auto controller = fakes.controller();
    test::runTask(controller->scan(), 5s);
    fakes.analyzerFails = true;
    Listener listener;
    listener.attach(*controller);

    test::runTask(controller->scan(), 5s);

    EXPECT_EQ(listener.states, (QList{HardwareScanState::scanning, HardwareScanState::success}));
    EXPECT_EQ(controller->inventory()->cpuName, QStringLiteral("B"));
    EXPECT_EQ(controller->recommendations().first().title, QStringLiteral("para B"));
    EXPECT_FALSE(controller->luaAnalysis());
    EXPECT_EQ(controller->luaError(),
              QStringLiteral("FormatException: Resposta inválida do analisador Lua."));

    // The next accepted scan clears the analyzer's error as it starts.
    fakes.analyzerFails = false;
    test::runTask(controller->scan(), 5s);
    ASSERT_EQ(listener.errors.size(), 4);
    EXPECT_FALSE(listener.errors[2]);
    EXPECT_FALSE(controller->luaError());
    EXPECT_EQ(controller->luaAnalysis()->summary, QStringLiteral("resumo de C"));
}

TEST(HardwareInventoryController, StateTexts) {
    struct Row {
        HardwareScanState state;
        QString badge;
        HardwareScanColourRole role;
        QString boot;
    };
    const QList<Row> rows = {
        {HardwareScanState::idle, QStringLiteral("Pronto para escanear"), HardwareScanColourRole::mutedText,
         QStringLiteral("PREPARANDO LEITURA DO SISTEMA")},
        {HardwareScanState::scanning, QStringLiteral("Analisando PC"), HardwareScanColourRole::secondaryText,
         QStringLiteral("ANALISANDO O SEU PC")},
        {HardwareScanState::success, QStringLiteral("PC analisado"), HardwareScanColourRole::success,
         QStringLiteral("HARDWARE IDENTIFICADO")},
        {HardwareScanState::error, QStringLiteral("Falha na análise"), HardwareScanColourRole::error,
         QStringLiteral("PAINEL PRONTO PARA CONTINUAR")},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(hardwareScanBadgeText(row.state), row.badge);
        EXPECT_EQ(hardwareScanBadgeColourRole(row.state), row.role);
        EXPECT_EQ(hardwareScanBootStatus(row.state), row.boot);
    }
}

TEST(HardwareInventoryController, InstanceIsOneObject) {
    EXPECT_EQ(&HardwareInventoryController::instance(), &HardwareInventoryController::instance());
    EXPECT_EQ(HardwareInventoryController::instance().state(), HardwareScanState::idle);
}

} // namespace
} // namespace vyn
