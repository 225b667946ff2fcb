/*
 * Draws a checkable button as a 52x32 rounded track with a round thumb. Both colours come from
 * theme roles chosen by the checked state through trackColor and thumbColor. QAbstractButton
 * supplies the toggling on click and key press, and StrongFocus lets the switch take focus by Tab
 * and by click.
 */
#include "widgets/vyn_switch.h"

#include "theme/vyn_theme.h"

#include <QPainter>

namespace vyn {

VynSwitch::VynSwitch(QWidget *parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QColor VynSwitch::trackColor() const {
    return VynTheme::color(isChecked() ? VynTheme::accent : VynTheme::raisedSurface);
}

QColor VynSwitch::thumbColor() const {
    return VynTheme::color(isChecked() ? VynTheme::background : VynTheme::mutedText);
}

void VynSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.38);
    // The track is always 52x32 and centred in the widget, whatever size a layout gives it.
    const QRectF track = QRectF(0, 0, 52, 32).translated((width() - 52) / 2.0, (height() - 32) / 2.0);
    painter.setPen(isChecked() ? Qt::NoPen : QPen(VynTheme::color(VynTheme::border), 2.0));
    painter.setBrush(trackColor());
    // When off, the track is inset by 1 px so the 2-px border pen stays inside the 52x32 area;
    // when on, it has no border.
    painter.drawRoundedRect(isChecked() ? track : track.adjusted(1, 1, -1, -1), 16, 16);
    // A larger thumb at the right end when on, a smaller one at the left when off.
    const double radius = isChecked() ? 12 : 8;
    // The thumb centre is 16 px from the track's end, equal to the corner radius, so the thumb
    // sits at the centre of the rounded end.
    const double x = isChecked() ? track.right() - 16 : track.left() + 16;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumbColor());
    painter.drawEllipse(QPointF(x, track.center().y()), radius, radius);
}

} // namespace vyn
