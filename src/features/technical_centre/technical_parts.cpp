#include "features/technical_centre/technical_parts.h"

#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_texts.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace vyn {

void discardWidget(QWidget *widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void discardItems(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            discardWidget(widget);
        delete item;
    }
}

QRgb workbenchStatusColor(TechnicianDiagnosticStatus status) {
    switch (status) {
    case TechnicianDiagnosticStatus::healthy:
        return VynTheme::success;
    case TechnicianDiagnosticStatus::attention:
        return VynTheme::warning;
    case TechnicianDiagnosticStatus::critical:
        return VynTheme::error;
    case TechnicianDiagnosticStatus::unavailable:
        break;
    }
    return VynTheme::secondaryText;
}

QString workbenchStatusIcon(TechnicianDiagnosticStatus status) {
    switch (status) {
    case TechnicianDiagnosticStatus::healthy:
        return QStringLiteral("check_circle");
    case TechnicianDiagnosticStatus::attention:
        return QStringLiteral("sync_problem_rounded");
    case TechnicianDiagnosticStatus::critical:
        return QStringLiteral("error_circle");
    case TechnicianDiagnosticStatus::unavailable:
        break;
    }
    return QStringLiteral("info_rounded");
}

QWidget *workbenchStatusBadge(TechnicianDiagnosticStatus status) {
    return new VynStatusBadge(workbenchBadgeText(status), VynTheme::color(workbenchStatusColor(status)),
                              vynIcon(workbenchStatusIcon(status)));
}

QWidget *choiceChips(const QStringList &labels, const QStringList &names, const QString &keyPrefix, int current,
                     std::function<void(int)> onChoose) {
    auto *row = new QWidget;
    auto *flow = new FlowLayout(8, 8, row);
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = new QPushButton(labels[i]);
        VynTheme::setButtonKind(chip, VynButtonKind::chip);
        chip->setObjectName(keyPrefix + names[i]);
        chip->setCheckable(true);
        chip->setChecked(i == current);
        chip->setCursor(Qt::PointingHandCursor);
        QObject::connect(chip, &QPushButton::clicked, row, [chip, i, onChoose] {
            chip->setChecked(true);
            onChoose(i);
        });
        flow->addWidget(chip);
    }
    return row;
}

QPushButton *keyedButton(const QString &key, const QString &text, const QString &icon, bool filled) {
    const QRgb iconColor = filled ? VynTheme::background : VynTheme::text;
    QPushButton *button = iconButton(text, icon, filled ? VynButtonKind::filled : VynButtonKind::outlined, 16,
                                     VynTheme::color(iconColor));
    button->setObjectName(key);
    return button;
}

QWidget *metricGrid(const TechnicianMetrics &entries) {
    auto *grid = new VynCardGrid({}, {{760, 4}, {0, 2}}, 7, VynCardGridHeight::row);
    for (const auto &[label, value] : entries) {
        auto *cell = new QWidget;
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(3);
        auto *caption = new VynLabel(label);
        caption->setWordWrap(true); // a long caption takes a second line in a narrow cell
        column->addWidget(caption);
        column->addWidget(clampedText(value, VynTheme::font(12, 800), VynTheme::color(VynTheme::text), 2));
        cell->setObjectName(QStringLiteral("metric-cell"));
        cell->setAttribute(Qt::WA_StyledBackground);
        cell->setStyleSheet(QStringLiteral("#metric-cell { background: %1; border: 1px solid %2; border-radius: 5px; }")
                                .arg(VynTheme::withOpacity(VynTheme::background, 0.55).name(QColor::HexArgb),
                                     VynTheme::color(VynTheme::border).name()));
        grid->addCard(cell);
    }
    return grid;
}

QWidget *operationOutput(const TechnicianOperationResult &result) {
    const QRgb color = workbenchStatusColor(result.status);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("operation-output"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#operation-output { background: %1; border: 1px solid %2; border-radius: 5px; }")
                           .arg(VynTheme::withOpacity(color, 0.07).name(QColor::HexArgb),
                                VynTheme::withOpacity(color, 0.55).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(iconLabel(workbenchStatusIcon(result.status), 18, color));
    head->addWidget(plainText(result.title, 14, 800, VynTheme::text), 1);
    head->addWidget(plainText(workbenchDuration(result.duration), 11, 600, VynTheme::mutedText));
    column->addLayout(head);
    column->addWidget(plainText(result.summary, 13, 500, VynTheme::secondaryText));
    if (!result.metrics.isEmpty())
        column->addWidget(metricGrid(result.metrics));
    if (!result.details.isEmpty()) {
        auto *toggle = new QToolButton;
        toggle->setText(QStringLiteral("SAÍDA TÉCNICA"));
        toggle->setCheckable(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
        VynText *details = plainText(result.details, 11, 500, VynTheme::secondaryText);
        details->setTextInteractionFlags(Qt::TextSelectableByMouse);
        details->setVisible(false);
        QObject::connect(toggle, &QToolButton::toggled, details, &QWidget::setVisible);
        column->addWidget(toggle, 0, Qt::AlignLeft);
        column->addWidget(details);
    }
    return box;
}

} // namespace vyn
