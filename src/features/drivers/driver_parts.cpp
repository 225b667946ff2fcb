#include "features/drivers/driver_parts.h"

#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vyn {

namespace {

// A panel of the panel fill with the border in `color` at `opacity`.
QWidget *borderedPanel(QWidget *content, QRgb color, double opacity) {
    VynPanelOptions options;
    options.color = VynTheme::color(VynTheme::panel);
    options.borderColor = VynTheme::withOpacity(color, opacity);
    options.padding = QMargins(16, 14, 16, 14);
    return new VynPanel(content, options);
}

void fill(QWidget *host, QWidget *child) {
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace

VynMetric *driverMetric(const QString &iconName, const QString &label, const QString &value,
                        const QString &caption, QRgb color) {
    auto *metric = new VynMetric(vynIcon(iconName), label, value, caption, VynTheme::color(color));
    metric->setProperty("color", VynTheme::color(color));
    return metric;
}

DriverMessage::DriverMessage(const QString &iconName, QRgb color, const QString &title, const QString &message,
                             QWidget *parent)
    : QWidget(parent) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(iconName, 22, color), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(plainText(title, 14, 800, VynTheme::text));
    texts->addWidget(plainText(message, 13, 500, VynTheme::secondaryText));
    row->addLayout(texts, 1);
    fill(this, borderedPanel(content, color, 0.40));
}

DriverAccuracyNotice::DriverAccuracyNotice(QWidget *parent)
    : QWidget(parent) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("checklist"), 22, driverInformationBlue), 0, Qt::AlignTop);
    row->addWidget(
        plainText(QStringLiteral("Data antiga não prova que um driver está desatualizado. O VYN separa "
                                 "atualizações realmente oferecidas pelo Windows de pacotes opcionais "
                                 "encontrados apenas no catálogo técnico."),
                  13, 500, VynTheme::secondaryText),
        1);
    fill(this, borderedPanel(content, driverInformationBlue, 0.35));
}

QRgb driverCountColor(qsizetype count, QRgb nonZero) {
    return count > 0 ? nonZero : VynTheme::success;
}

} // namespace vyn
