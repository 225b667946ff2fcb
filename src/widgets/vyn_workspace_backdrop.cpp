/*
 * Paints the page background into a pixmap kept for the current device size and ratio, then blits
 * it on each paint event. paintBackdrop is static, so other code can paint the same backdrop with
 * any painter, and builds_ counts cache rebuilds. The opaque attribute skips erasing, since the
 * pixmap covers the widget, and mouse events pass through to widgets underneath.
 */
#include "widgets/vyn_workspace_backdrop.h"

#include "theme/vyn_theme.h"

#include <QPainter>

namespace vyn {

VynWorkspaceBackdrop::VynWorkspaceBackdrop(QWidget *parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VynWorkspaceBackdrop::paintBackdrop(QPainter &painter, const QSizeF &size) {
    const double w = size.width();
    const double h = size.height();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient base(QPointF(0, 0), QPointF(w, h));
    base.setColorAt(0.0, VynTheme::color(0xFF090B0E));
    base.setColorAt(0.5, VynTheme::color(0xFF101216));
    base.setColorAt(1.0, VynTheme::color(0xFF0C0E11));
    painter.fillRect(QRectF(0, 0, w, h), base);

    painter.setPen(Qt::NoPen);
    // The 720-px circle has its centre at (w-100, 30), and its 360-px gradient radius reaches its
    // edge. The glow fades fully by half that radius.
    const QRectF warm(w + 260 - 720, -330, 720, 720);
    QRadialGradient warmGlow(warm.center(), 360);
    warmGlow.setColorAt(0.0, VynTheme::withOpacity(VynTheme::warmAccent, 0.065));
    warmGlow.setColorAt(0.5, Qt::transparent);
    warmGlow.setColorAt(1.0, Qt::transparent);
    painter.setBrush(warmGlow);
    painter.drawEllipse(warm);

    // The 680-px circle has its centre at (80, h+60), so only its upper-right part falls inside
    // the widget.
    const QRectF faint(-260, h + 400 - 680, 680, 680);
    QRadialGradient faintGlow(faint.center(), 340);
    faintGlow.setColorAt(0.0, VynTheme::withOpacity(VynTheme::accent, 0.04));
    faintGlow.setColorAt(1.0, Qt::transparent);
    painter.setBrush(faintGlow);
    painter.drawEllipse(faint);
}

void VynWorkspaceBackdrop::paintEvent(QPaintEvent *) {
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    // The cache is rebuilt only when the pixel size or the device ratio changes; painting inside
    // the pixmap uses logical coordinates.
    if (cache_.size() != device || cache_.devicePixelRatio() != ratio) {
        cache_ = QPixmap(device);
        cache_.setDevicePixelRatio(ratio);
        QPainter p(&cache_);
        paintBackdrop(p, size());
        ++builds_;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, cache_);
}

} // namespace vyn
