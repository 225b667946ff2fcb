#include "features/drivers/driver_inventory_panel.h"

#include "features/drivers/driver_rows.h"
#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace vyn {

QList<InstalledDriverInfo> filterDrivers(const QList<InstalledDriverInfo> &drivers, const QString &query) {
    const QString wanted = query.trimmed().toLower();
    if (wanted.isEmpty())
        return drivers;
    QList<InstalledDriverInfo> kept;
    for (const InstalledDriverInfo &driver : drivers)
        for (const QString *field : {&driver.deviceName, &driver.deviceClass, &driver.provider, &driver.manufacturer,
                                     &driver.version, &driver.infName})
            if (field->toLower().contains(wanted)) {
                kept.append(driver);
                break;
            }
    return kept;
}

DriverInventoryPanel::DriverInventoryPanel(const DriverDiagnosticReport &report, const QString &query,
                                           QWidget *parent)
    : QWidget(parent)
    , report_(report) {
    setObjectName(QStringLiteral("driver-inventory"));
    auto *content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(new VynSectionTitle(QStringLiteral("Inventário local"),
                                           QString::number(report.drivers.size()) +
                                               QStringLiteral(" drivers instalados")));
    addGap(column_, 12);
    field_ = new QLineEdit(query);
    field_->setObjectName(QStringLiteral("driver-filter"));
    field_->setPlaceholderText(QStringLiteral("Filtrar por dispositivo, fabricante, classe ou versão"));
    field_->addAction(QIcon(vynIconPixmap(vynIcon(QStringLiteral("magnifier")), 18,
                                          VynTheme::color(VynTheme::mutedText), field_->devicePixelRatioF())),
                      QLineEdit::LeadingPosition);
    field_->setMinimumHeight(44);
    column_->addWidget(field_);
    addGap(column_, 10);
    count_ = plainText({}, 12.5, 600, VynTheme::mutedText);
    count_->setObjectName(QStringLiteral("driver-filter-count"));
    column_->addWidget(count_);
    addGap(column_, 10);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString &text) {
        showMatches();
        Q_EMIT queryChanged(text);
    });
    showMatches();

    VynPanelOptions options;
    options.color = VynTheme::color(VynTheme::panel);
    options.borderColor = VynTheme::color(VynTheme::border);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
}

void DriverInventoryPanel::showMatches() {
    const QList<InstalledDriverInfo> matches = filterDrivers(report_.drivers, field_->text());
    count_->setText(QString::number(matches.size()) + QStringLiteral(" resultado(s)"));
    if (rows_) {
        rows_->hide();
        rows_->deleteLater();
    }
    rows_ = new QWidget;
    auto *rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    for (qsizetype i = 0; i < matches.size() && i < shownRows; ++i)
        rows->addWidget(new InstalledDriverRow(matches[i], false, report_.scannedAt, std::nullopt, {}));
    if (matches.size() > shownRows)
        rows->addWidget(plainText(
            QStringLiteral("Mostrando os primeiros 150 resultados. Use o filtro para localizar os demais."), 12.5,
            600, VynTheme::mutedText));
    column_->addWidget(rows_);
}

} // namespace vyn
