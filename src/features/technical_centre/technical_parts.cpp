#include "features/technical_centre/technical_parts.h"

#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_texts.h"
#include "widgets/vyn_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vyn {

ResponsiveGrid::ResponsiveGrid(QList<std::pair<int, int>> columns, int gap, QWidget *parent)
    : QWidget(parent)
    , breakpoints_(std::move(columns))
    , grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(gap);
    grid_->setVerticalSpacing(gap);
    arrange(breakpoints_.isEmpty() ? 1 : breakpoints_.last().second);
}

void ResponsiveGrid::addCard(QWidget *card) {
    cards_.append(card);
    const int index = int(cards_.size()) - 1;
    grid_->addWidget(card, index / columns_, index % columns_);
}

void ResponsiveGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    int columns = 1;
    for (const auto &[width, count] : breakpoints_) {
        columns = count;
        if (event->size().width() >= width)
            break;
    }
    if (columns != columns_)
        arrange(columns);
}

void ResponsiveGrid::arrange(int columns) {
    for (QWidget *card : cards_)
        grid_->removeWidget(card);
    for (int c = 0; c < std::max(columns, columns_); ++c)
        grid_->setColumnStretch(c, c < columns ? 1 : 0);
    columns_ = columns;
    for (int i = 0; i < cards_.size(); ++i)
        grid_->addWidget(cards_[i], i / columns, i % columns);
    // Rows left over from a wider arrangement must not keep a share of the height.
    for (int r = 0; r < grid_->rowCount(); ++r)
        grid_->setRowMinimumHeight(r, 0);
    grid_->invalidate();
    updateGeometry();
}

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
    auto *grid = new ResponsiveGrid({{760, 4}, {0, 2}}, 7);
    for (const auto &[label, value] : entries) {
        auto *cell = new QWidget;
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(3);
        column->addWidget(new VynLabel(label));
        VynText *shown = plainText(value, 12, 800, VynTheme::text);
        shown->setMaximumHeight(34);
        column->addWidget(shown);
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
