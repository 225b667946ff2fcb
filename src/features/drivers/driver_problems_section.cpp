#include "features/drivers/driver_problems_section.h"

#include "features/drivers/driver_rows.h"
#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QVBoxLayout>

namespace vyn {

DeviceProblemsSection::DeviceProblemsSection(const DriverDiagnosticReport &report, DriverOpen onOpen,
                                             QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("driver-device-problems"));
    QList<InstalledDriverInfo> items;
    for (const InstalledDriverInfo &driver : report.drivers)
        if (driver.needsAttention())
            items.append(driver);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new VynSectionTitle(QStringLiteral("Gerenciador de dispositivos"),
                                          items.isEmpty() ? QStringLiteral("Nenhum problema local encontrado")
                                                          : QString(QString::number(items.size()) +
                                                                        QStringLiteral(" item(ns) para revisar"))));
    addGap(column, 12);
    if (items.isEmpty())
        column->addWidget(plainText(
            QStringLiteral("Nenhum código de erro ativo ou driver sem assinatura foi informado pelo Windows."), 13,
            500, VynTheme::secondaryText));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            addGap(column, 8);
        column->addWidget(
            new InstalledDriverRow(items[i], true, std::nullopt, report.supportLinkFor(items[i]), onOpen));
    }

    VynPanelOptions options;
    options.color = VynTheme::color(VynTheme::panel);
    options.borderColor = VynTheme::color(VynTheme::border);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
}

} // namespace vyn
