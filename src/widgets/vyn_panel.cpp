/*
 * Draws a rounded, bordered container around one child widget and animates its look between
 * states. Every state change (options set, hover, press) goes through refresh. refresh computes
 * targetLook from the options and the hovered and pressed flags, then either applies it at once or
 * runs a 0-to-1 animation from the look shown now. Each animation step blends from_ into target_
 * with lerpLook and hands the result to applyLook. applyLook stores shown_, pushes the padding
 * into the layout and the shadow into the VynShadowCaster, and schedules a repaint. paintEvent
 * draws from shown_ only.
 */
#include "widgets/vyn_panel.h"

#include "theme/vyn_theme.h"
#include "widgets/vyn_shadow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vyn {

namespace {

constexpr double radius = VynPanel::cornerRadius;

// This is the shape given to the shadow caster; it uses the panel's own corner radius.
QPainterPath roundedShape(const QSizeF &size) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return path;
}

// Each side is blended and rounded to the nearest int. Blending 18 towards 24 gives 21 at t = 0.5,
// and 19.5 rounded to 20 at t = 0.25.
QMargins lerpMargins(const QMargins &a, const QMargins &b, double t) {
    const auto mix = [t](int x, int y) {
        return static_cast<int>(std::lround(x + (y - x) * t));
    };
    return {mix(a.left(), b.left()), mix(a.top(), b.top()), mix(a.right(), b.right()),
            mix(a.bottom(), b.bottom())};
}

// Every field is blended on its own, with t taken from the OutCubic-eased animation value.
VynPanel::Look lerpLook(const VynPanel::Look &a, const VynPanel::Look &b, double t) {
    VynPanel::Look look;
    look.fill = VynTheme::lerp(a.fill, b.fill, t);
    look.border = VynTheme::lerp(a.border, b.border, t);
    look.accentStrength = a.accentStrength + (b.accentStrength - a.accentStrength) * t;
    look.shadowColor = VynTheme::lerp(a.shadowColor, b.shadowColor, t);
    look.shadowBlur = a.shadowBlur + (b.shadowBlur - a.shadowBlur) * t;
    look.padding = lerpMargins(a.padding, b.padding, t);
    return look;
}

} // namespace

VynPanel::VynPanel(QWidget *child, Options options, QWidget *parent)
    : QWidget(parent)
    , options_(std::move(options))
    , animation_(new QVariantAnimation(this))
    , shadow_(new VynShadowCaster(this, QStringLiteral("rounded-8"), roundedShape)) {
    // Invalid colours are replaced by theme colours here, so targetLook can use options_.color and
    // borderColor directly.
    if (!options_.color.isValid())
        options_.color = VynTheme::color(VynTheme::panel);
    if (!options_.borderColor.isValid())
        options_.borderColor = VynTheme::color(VynTheme::border);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyLook(lerpLook(from_, target_, value.toDouble())); });
    // The child is added before the first applyLook so the layout already holds it. target_ is
    // applied directly, so a new panel starts in its final look without animating.
    setChild(child);
    target_ = targetLook();
    applyLook(target_);
    updateCursor();
}

VynPanel::~VynPanel() = default;

void VynPanel::setChild(QWidget *child) {
    // Passing the current child again does nothing. Otherwise the previous child is taken out of
    // the layout and scheduled for deletion.
    if (child_ == child)
        return;
    if (child_) {
        layout()->removeWidget(child_);
        child_->deleteLater();
    }
    child_ = child;
    if (child_)
        layout()->addWidget(child_);
}

void VynPanel::setPadding(const QMargins &padding) {
    options_.padding = padding;
    refresh();
}

void VynPanel::setColors(const QColor &color, const QColor &borderColor) {
    options_.color = color.isValid() ? color : VynTheme::color(VynTheme::panel);
    options_.borderColor = borderColor.isValid() ? borderColor : VynTheme::color(VynTheme::border);
    refresh();
}

void VynPanel::setAccent(std::optional<QColor> accent) {
    options_.accent = accent;
    refresh();
}

void VynPanel::setOnTap(std::function<void()> onTap) {
    options_.onTap = std::move(onTap);
    // Removing the tap action from a panel that is not hoverable clears both flags, so it does not
    // keep a hover or pressed look.
    if (!isInteractive())
        hovered_ = pressed_ = false;
    updateCursor();
    refresh();
}

VynPanel::Look VynPanel::targetLook() const {
    // The fill turns active only on interactive panels that are hovered or pressed. Border, accent
    // and shadow read the raw flags, which the event handlers set only on interactive panels.
    const bool active = isInteractive() && (hovered_ || pressed_);
    Look look;
    look.fill = active ? VynTheme::color(VynTheme::activeSurface) : options_.color;
    look.padding = options_.padding;
    if (options_.accent) {
        const QColor accent = *options_.accent;
        // Example for an accented panel: idle gives strength 0.055, a border at 30% opacity and
        // blur 8. Hovered gives 0.095, 48% and blur 16. Pressed with the pointer still inside
        // gives 0.12 with the hovered border and shadow.
        look.accentStrength = pressed_ ? 0.12 : hovered_ ? 0.095 : 0.055;
        look.border = VynTheme::withOpacity(accent, hovered_ ? 0.48 : 0.30);
        look.shadowColor = VynTheme::withOpacity(accent, hovered_ ? 0.10 : 0.04);
        look.shadowBlur = hovered_ ? 16 : 8;
    } else {
        look.border = hovered_
                          ? VynTheme::lerp(options_.borderColor, VynTheme::color(VynTheme::strongBorder), 0.7)
                          : options_.borderColor;
        // Without an accent the shadow colour is fully transparent, and applyLook sends an empty
        // shadow anyway.
        look.shadowColor = QColor(0, 0, 0, 0);
    }
    return look;
}

void VynPanel::refresh(bool animate) {
    const Look next = targetLook();
    target_ = next;
    // The look jumps straight to the target when animation is not wanted, the duration is zero or
    // negative, or the panel is hidden. A hidden panel therefore shows the right look as soon as
    // it appears.
    if (!animate || options_.animationDuration.count() <= 0 || !isVisible()) {
        animation_->stop();
        applyLook(next);
        return;
    }
    // Starting from shown_ rather than the old target lets a change made mid-animation continue
    // from what is on screen.
    from_ = shown_;
    animation_->stop();
    animation_->setDuration(static_cast<int>(options_.animationDuration.count()));
    animation_->start();
}

void VynPanel::applyLook(const Look &look) {
    shown_ = look;
    // The margins are set only when they differ, so frames that do not change the padding leave
    // the layout alone.
    if (layout()->contentsMargins() != look.padding)
        layout()->setContentsMargins(look.padding);
    VynShadow shadow;
    // A default VynShadow has an invalid colour and is not visible, so non-accented panels clear
    // any earlier shadow.
    if (options_.accent)
        shadow = {look.shadowColor, QPointF(0, 4), look.shadowBlur};
    shadow_->setShadow(shadow);
    update();
}

void VynPanel::updateCursor() {
    if (options_.onTap)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void VynPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    if (options_.accent) {
        const QColor accent = *options_.accent;
        const double s = shown_.accentStrength;
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        // The accent runs from full strength at the top-left, to about half at 52%, to the plain
        // fill at the bottom-right. For example, s = 0.055 mixes in 5.5% and then 2.64% accent.
        gradient.setColorAt(0.0, VynTheme::lerp(shown_.fill, accent, s));
        gradient.setColorAt(0.52, VynTheme::lerp(shown_.fill, accent, s * 0.48));
        gradient.setColorAt(1.0, shown_.fill);
        painter.fillPath(path, gradient);
    } else {
        painter.fillPath(path, shown_.fill);
    }
    QPainterPath outline;
    // The outline is inset by half a pixel and its radius reduced to match, so the 1-px pen lies
    // inside the filled shape.
    outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(shown_.border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

void VynPanel::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    if (!isInteractive())
        return;
    hovered_ = true;
    refresh();
}

void VynPanel::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    if (!isInteractive())
        return;
    hovered_ = false;
    pressed_ = false;
    refresh();
}

void VynPanel::mousePressEvent(QMouseEvent *event) {
    // Ignored presses pass on to the parent widget.
    if (!isInteractive() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    pressed_ = true;
    refresh();
}

void VynPanel::mouseMoveEvent(QMouseEvent *event) {
    if (!isInteractive()) {
        event->ignore();
        return;
    }
    // While the button is held, moves keep arriving outside the rect, so leaving clears the hover
    // and coming back restores it.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != hovered_) {
        hovered_ = inside;
        refresh();
    }
}

void VynPanel::mouseReleaseEvent(QMouseEvent *event) {
    if (!isInteractive() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // A tap needs a press on this panel and a release inside its rect; releasing outside only
    // drops the pressed look.
    const bool wasPressed = pressed_;
    pressed_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    // The look is refreshed before the tap action runs, because the panel may not exist after it.
    refresh();
    if (wasPressed && inside) {
        // The tap action may rebuild the screen and delete this panel.
        const QPointer<VynPanel> self(this);
        if (options_.onTap)
            options_.onTap();
        // tapped is emitted only if the panel survived onTap.
        if (self)
            Q_EMIT tapped();
    }
}

} // namespace vyn
