// One scan end to end through the PowerShell stand-in and its sample machine, with the real upgrade rules and
// the shipped analyzer script.

#include "controllers/hardware_inventory_controller.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace vyn {
namespace {

TEST(HardwareInventoryScan, SampleMachineGetsInventoryRecommendationsAndAnalysis) {
    const QByteArray previous = qgetenv("VYN_POWERSHELL");
    qputenv("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
    HardwareInventoryController &controller = HardwareInventoryController::instance();
    QList<HardwareScanState> states;
    const auto connection = QObject::connect(&controller, &HardwareInventoryController::changed,
                                             [&] { states.append(controller.state()); });

    test::runTask(controller.scan(), 60s);

    QObject::disconnect(connection);
    qputenv("VYN_POWERSHELL", previous);
    EXPECT_EQ(states, (QList{HardwareScanState::scanning, HardwareScanState::success}));
    ASSERT_TRUE(controller.inventory());
    EXPECT_FALSE(controller.inventory()->cpuName.isEmpty());
    EXPECT_GE(controller.recommendations().size(), 2);
    EXPECT_LE(controller.recommendations().size(), 5);
    EXPECT_FALSE(controller.luaError()) << controller.luaError().value_or(QString()).toStdString();
    ASSERT_TRUE(controller.luaAnalysis());
    EXPECT_GE(controller.luaAnalysis()->score, 0);
    EXPECT_LE(controller.luaAnalysis()->score, 100);
    EXPECT_FALSE(controller.luaAnalysis()->summary.isEmpty());
}

} // namespace
} // namespace vyn
