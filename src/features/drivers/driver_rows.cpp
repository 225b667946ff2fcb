#include "features/drivers/driver_rows.h"

#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

namespace {

QString joined(const QStringList &parts) {
    QStringList shown;
    for (const QString &part : parts)
        if (!part.isEmpty())
            shown.append(part);
    return shown.join(QStringLiteral(" · "));
}

QPushButton *linkButton(const QString &label, const QString &url, const DriverOpen &onOpen) {
    QPushButton *button = iconButton(label, QStringLiteral("open_in_new_rounded"), VynButtonKind::text, 16,
                                     VynTheme::color(VynTheme::lightAccent));
    QObject::connect(button, &QPushButton::clicked, button, [onOpen, url] { onOpen(url); });
    return button;
}

// The row's frame: tinted with `tone` when highlighted, else the dark background and the standard border.
void frame(QWidget *row, QWidget *content, bool highlighted, QRgb tone) {
    VynPanelOptions options;
    options.padding = QMargins(14, 12, 14, 12);
    options.color = highlighted ? VynTheme::withOpacity(tone, 0.07) : VynTheme::color(VynTheme::background);
    options.borderColor =
        highlighted ? VynTheme::withOpacity(tone, 0.38) : VynTheme::color(VynTheme::border);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
}

QVBoxLayout *stackedColumn(int spacing) {
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace

QString driverDate(const QDateTime &date) {
    const QDate day = date.date();
    return QString::asprintf("%02d/%02d/%d", day.day(), day.month(), day.year());
}

QString deploymentActionLabel(int deploymentAction) {
    switch (deploymentAction) {
    case 1:
        return QStringLiteral("Instalação");
    case 2:
        return QStringLiteral("Desinstalação");
    case 3:
        return QStringLiteral("Somente detecção");
    case 4:
        return QStringLiteral("Instalação opcional");
    default:
        return QStringLiteral("Ação não especificada");
    }
}

QRgb InstalledDriverRow::tone(const InstalledDriverInfo &driver, bool review) {
    if (driver.problemCode != 0)
        return VynTheme::error;
    if (review || !driver.isSigned)
        return VynTheme::warning;
    return VynTheme::mutedText;
}

InstalledDriverRow::InstalledDriverRow(const InstalledDriverInfo &driver, bool highlighted,
                                       const std::optional<QDateTime> &reference,
                                       const std::optional<DriverSupportLink> &link, DriverOpen onOpen,
                                       QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("installed-driver-row"));
    const bool review = reference && driver.needsGeneralReview(*reference);
    const QRgb color = tone(driver, review);
    const bool flagged = driver.needsAttention() || review;

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QString icon = driver.problemCode != 0 ? QStringLiteral("error_circle")
                         : driver.isSigned       ? QStringLiteral("developer_board_outlined")
                                                 : QStringLiteral("shield_warning");
    row->addWidget(iconLabel(icon, 20, color), 0, Qt::AlignTop);

    QVBoxLayout *texts = stackedColumn(3);
    texts->addWidget(plainText(driver.deviceName, 13.5, 800, VynTheme::text));
    const QString detail =
        joined({driver.provider, driver.version.isEmpty() ? QString() : QStringLiteral("v") + driver.version,
                driver.date ? driverDate(*driver.date) : QString(), driver.infName});
    if (!detail.isEmpty())
        texts->addWidget(clampedText(detail, VynTheme::font(12, 500), VynTheme::color(VynTheme::mutedText), 2));
    if (flagged) {
        const QString reason = reference ? driver.reviewDescription(*reference)
                               : driver.problemCode == 0
                                   ? QStringLiteral("Assinatura digital não informada pelo Windows")
                                   : driver.problemDescription();
        texts->addWidget(plainText(reason, 12.5, 700, color));
    }
    row->addLayout(texts, 1);

    QVBoxLayout *side = stackedColumn(6);
    if (!driver.deviceClass.isEmpty())
        side->addWidget(new VynStatusBadge(deviceClassText(driver.deviceClass),
                                           VynTheme::color(flagged ? color : VynTheme::mutedText)),
                        0, Qt::AlignRight);
    if (link && onOpen)
        side->addWidget(linkButton(QStringLiteral("SUPORTE OFICIAL"), link->url, onOpen), 0, Qt::AlignRight);
    side->addStretch(1);
    row->addLayout(side);
    frame(this, content, highlighted, color);
}

DriverUpdateRow::DriverUpdateRow(const AvailableDriverUpdate &update, const std::optional<DriverSupportLink> &link,
                                 DriverOpen onOpen, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("driver-update-row"));
    const bool offered = !update.isOptionalCatalogCandidate();
    const QRgb color = offered ? VynTheme::warning : driverInformationBlue;

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(
        iconLabel(offered ? QStringLiteral("download_rounded") : QStringLiteral("package_box"), 20, color), 0,
        Qt::AlignTop);

    QVBoxLayout *texts = stackedColumn(3);
    texts->addWidget(plainText(update.title, 13.5, 800, VynTheme::text));
    if (!update.driverModel.isEmpty() || !update.driverManufacturer.isEmpty())
        texts->addWidget(plainText(
            joined({update.driverManufacturer, update.driverModel,
                    update.driverVersionDate ? driverDate(*update.driverVersionDate) : QString(),
                    deploymentActionLabel(update.deploymentAction)}),
            12, 500, VynTheme::mutedText));
    row->addLayout(texts, 1);

    QVBoxLayout *side = stackedColumn(6);
    side->addWidget(new VynStatusBadge(offered ? QStringLiteral("Oferecido") : QStringLiteral("Catálogo opcional"),
                                       VynTheme::color(color)),
                    0, Qt::AlignRight);
    if (link)
        side->addWidget(linkButton(QStringLiteral("SITE OFICIAL"), link->url, onOpen), 0, Qt::AlignRight);
    side->addStretch(1);
    row->addLayout(side);
    frame(this, content, false, color);
}

} // namespace vyn
