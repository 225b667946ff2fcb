/*
 * Lays out the bar over the shell pages as one row: an elided title, a stretch, a slot for the
 * replaceable update control, and the hardware scan badge. The badge takes its text and colour
 * from the inventory controller's state on construction and again on every changed signal.
 * paintEvent fills the bar and draws its bottom border line.
 */
#include "features/shell/shell_top_bar.h"

#include "controllers/hardware_inventory_controller.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vyn {

namespace {

// Maps the scan colour role to its theme colour; a value outside the four listed roles falls
// through to the muted text colour.
QColor badgeColour(HardwareScanColourRole role) {
    switch (role) {
    case HardwareScanColourRole::mutedText:
        return VynTheme::color(VynTheme::mutedText);
    case HardwareScanColourRole::secondaryText:
        return VynTheme::color(VynTheme::secondaryText);
    case HardwareScanColourRole::success:
        return VynTheme::color(VynTheme::success);
    case HardwareScanColourRole::error:
        return VynTheme::color(VynTheme::error);
    }
    return VynTheme::color(VynTheme::mutedText);
}

} // namespace

ShellTopBar::ShellTopBar(HardwareInventoryController &inventory, QWidget *parent)
    : QWidget(parent)
    , inventory_(inventory) {
    setObjectName(QStringLiteral("shell-top-bar"));
    setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 0, 22, 1); // the bottom border
    row->setSpacing(0);
    title_ = new VynText({}, VynTheme::font(14, 800));
    title_->setObjectName(QStringLiteral("shell-page-title"));
    title_->setTextColor(VynTheme::color(VynTheme::text));
    title_->setElided(true);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The slot widget stays in the row for good, so a replaced control always lands in the same
    // place, before the badge.
    updateSlot_ = new QWidget;
    auto *slot = new QHBoxLayout(updateSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(updateSlot_, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    scanBadge_ = new VynStatusBadge({}, {});
    scanBadge_->setObjectName(QStringLiteral("hardware-scan-badge"));
    row->addWidget(scanBadge_, 0, Qt::AlignVCenter);
    connect(&inventory_, &HardwareInventoryController::changed, this, &ShellTopBar::refreshScanBadge);
    // Called once here so the badge matches the current state before the first changed signal.
    refreshScanBadge();
}

void ShellTopBar::setTitle(const QString &title) {
    title_->setText(title);
}

QString ShellTopBar::title() const {
    return title_->text();
}

void ShellTopBar::setUpdateControl(QWidget *control) {
    // The previous control is deleted, so the bar owns whatever it is given; passing null just
    // clears the slot.
    delete updateControl_;
    updateControl_ = control;
    // Adding the control to the slot's layout reparents it to the slot.
    if (control)
        updateSlot_->layout()->addWidget(control);
}

void ShellTopBar::refreshScanBadge() {
    const HardwareScanState state = inventory_.state();
    scanBadge_->setLabel(hardwareScanBadgeText(state));
    scanBadge_->setColor(badgeColour(hardwareScanBadgeColourRole(state)));
}

void ShellTopBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), VynTheme::color(VynTheme::barSurface));
    // The border is the last pixel row, row 63 at the 64-px height, which the layout's 1-px bottom
    // margin keeps free of children.
    painter.fillRect(QRect(0, barHeight - 1, width(), 1), VynTheme::color(VynTheme::border));
}

} // namespace vyn
