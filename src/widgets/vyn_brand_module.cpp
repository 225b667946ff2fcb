/*
 * Draws a panel with cut corners and an accent tint. The widget fills `outline()` with a gradient,
 * a Border child stroked on top draws the same path, and the VynShadowCaster gets the same outline
 * function for its shadow. The child widget sits in a vertical layout inset by the padding.
 * resizeEvent keeps the Border covering the whole module and raised above the child, and setAccent
 * repaints both and resets the shadow colour.
 */
#include "widgets/vyn_brand_module.h"

#include "theme/vyn_theme.h"
#include "widgets/vyn_shadow.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vyn {

// The outline stroked over the content, clipped to the module's shape like the content itself.
class VynBrandModule::Border : public QWidget {
public:
    explicit Border(VynBrandModule *module)
        : QWidget(module)
        , module_(module) {
        // The outline covers the whole module, so clicks must pass through it to the content
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = VynBrandModule::outline(size());
        // Clipping to the same path cuts away the outer half of the 1.2 px pen, so the stroke
        // stays inside the module's shape.
        painter.setClipPath(path);
        painter.setPen(QPen(VynTheme::withOpacity(module_->accent(), 0.38), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

private:
    VynBrandModule *module_;
};

VynBrandModule::VynBrandModule(QWidget *child, const QColor &accent, const QMargins &padding, QWidget *parent)
    : QWidget(parent)
    , child_(child)
    , accent_(accent)
    , border_(new Border(this))
    , shadow_(new VynShadowCaster(this, QStringLiteral("brand"), &VynBrandModule::outline)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    if (child_)
        layout->addWidget(child_);
    // The accent equals `accent_` here, so this call does its work only if the shadow does not yet
    // report itself visible.
    setAccent(accent);
}

// For a 200 × 100 size the points run (24,0), (184,0), (200,16), (200,76), (176,100), (0,100),
// (0,24), and then close back to the start.
QPainterPath VynBrandModule::outline(const QSizeF &size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path(QPointF(24, 0));
    path.lineTo(w - 16, 0);
    path.lineTo(w, 16);
    path.lineTo(w, h - 24);
    path.lineTo(w - 24, h);
    path.lineTo(0, h);
    path.lineTo(0, 24);
    path.closeSubpath();
    return path;
}

void VynBrandModule::setAccent(const QColor &accent) {
    // Besides a real change of accent, this also reapplies the shadow whenever it is not visible.
    if (accent != accent_ || !shadow_->shadow().isVisible()) {
        accent_ = accent;
        // Elevation 5 in the accent at 8 %.
        shadow_->setShadow({VynTheme::withOpacity(accent_, 0.08), QPointF(0, 3), 10});
        border_->update();
        update();
    }
}

void VynBrandModule::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Laying out the child after the Border was created stacks the child above it; raising the
    // Border again keeps the stroke over the content.
    border_->setGeometry(rect());
    border_->raise();
}

void VynBrandModule::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor panel = VynTheme::color(VynTheme::panel);
    // The gradient runs diagonally, from the plain panel colour at the top-left to the panel moved
    // 4.5 % toward the accent at the bottom-right.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, panel);
    gradient.setColorAt(1, VynTheme::lerp(panel, accent_, 0.045));
    painter.fillPath(outline(size()), gradient);
}

} // namespace vyn
