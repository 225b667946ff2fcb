#include "features/drivers/driver_summary_grid.h"

#include "features/drivers/driver_parts.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_kit.h"

#include <QVBoxLayout>

namespace vyn {

DriverSummaryGrid::DriverSummaryGrid(const DriverDiagnosticReport &report, QWidget *parent)
    : QWidget(parent)
    , grid_(new VynCardGrid({}, {{760, 3}, {0, 1}}, 12, VynCardGridHeight::row, VynCardGridSizing::tiles())) {
    setObjectName(QStringLiteral("driver-summary-grid"));
    const bool lookupSucceeded = report.includeOnlineUpdates && !report.updateError;
    const qsizetype offered = report.offeredUpdates().size();
    const qsizetype problems = report.problemDevices().size();
    const qsizetype unsignedCount = report.unsignedDrivers().size();
    grid_->addCard(driverMetric(QStringLiteral("system_update_rounded"), QStringLiteral("ATUALIZAÇÕES"),
                                lookupSucceeded ? QString::number(offered) : QStringLiteral("—"),
                                lookupSucceeded ? QStringLiteral("realmente oferecidas pelo Windows")
                                                : QStringLiteral("consulta online indisponível"),
                                // A failed lookup shows no count, so nothing to warn of either.
                                driverCountColor(lookupSucceeded ? offered : 0, VynTheme::warning)));
    grid_->addCard(driverMetric(QStringLiteral("developer_board_outlined"), QStringLiteral("DISPOSITIVOS"),
                                QString::number(problems), QStringLiteral("com código de problema ativo"),
                                driverCountColor(problems, VynTheme::error)));
    grid_->addCard(driverMetric(QStringLiteral("shield_warning"), QStringLiteral("ASSINATURA"),
                                QString::number(unsignedCount), QStringLiteral("drivers sem assinatura informada"),
                                driverCountColor(unsignedCount, VynTheme::warning)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
}

} // namespace vyn
