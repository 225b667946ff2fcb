/*
 * Provides three motion helpers for the compare screen. CompareHeightReveal is itself the
 * animation: it drives a box's maximum height, and settle() runs at the end, or at once, to lift
 * the limit or to hide the box and run a pending close step. CompareSwitchEffect paints its source
 * faded, lowered and scaled according to a progress value. CompareSwitcher owns an in and an out
 * animation on the holder. It inserts each new widget into the holder's layout and drives a switch
 * effect on that widget and on a grabbed picture of the outgoing one.
 */
#include "features/compare/compare_motion.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace vyn {

CompareHeightReveal::CompareHeightReveal(QWidget *box, std::chrono::milliseconds length, const QString &key)
    : QVariantAnimation(box)
    , box_(box)
    , open_(box->isVisibleTo(box->parentWidget())) {
    setObjectName(key);
    // A negative length is clamped to 0, which setOpen treats as an instant change.
    setDuration(int(std::max<qint64>(0, length.count())));
    setEasingCurve(QEasingCurve::OutCubic);
    connect(this, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        box_->setMaximumHeight(std::max(0, value.toInt()));
    });
    connect(this, &QAbstractAnimation::finished, this, &CompareHeightReveal::settle);
}

void CompareHeightReveal::setOpen(bool open, std::function<void()> afterClosing) {
    // When the requested state is already current, a repeated close still honours its step. The
    // step is stored when an animation is running, replacing any earlier one, and is run at once
    // otherwise. A repeated open does nothing.
    if (open == open_) {
        if (!open && afterClosing) {
            if (state() == Running)
                afterClosing_ = std::move(afterClosing);
            else
                afterClosing();
        }
        return;
    }
    open_ = open;
    const bool shown = !box_->isHidden();
    // The animation starts from the visible height, capped by the current limit, so a reversal
    // mid-animation continues from where the box is. A hidden box starts from 0.
    const int from = shown ? std::min(box_->height(), box_->maximumHeight()) : 0;
    // stop() does not emit finished, so an interrupted animation does not run settle().
    stop();
    if (open) {
        // Opening discards any step left over from an interrupted close.
        afterClosing_ = {};
        // The limit is set before show(), so the box does not flash at full height on its first
        // frame.
        box_->setMaximumHeight(from);
        box_->show();
    } else {
        afterClosing_ = std::move(afterClosing);
    }
    // The change is applied at once when the length is zero, or when closing a box that is already
    // hidden.
    if (duration() == 0 || (!open && !shown)) {
        settle();
        return;
    }
    const int natural = box_->layout() ? box_->layout()->sizeHint().height() : box_->sizeHint().height();
    setStartValue(from);
    // Opening never shrinks the box. For example, with a natural height of 300 and a current
    // height of 120, it animates from 120 to 300.
    setEndValue(open ? std::max(natural, from) : 0);
    start();
}

void CompareHeightReveal::settle() {
    if (open_) {
        box_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    box_->hide();
    // The limit is lifted after hiding, so the hidden box keeps no leftover cap.
    box_->setMaximumHeight(QWIDGETSIZE_MAX);
    // The stored step is cleared before it is called, so a step that calls setOpen again can store
    // a new one without having it wiped.
    if (auto step = std::exchange(afterClosing_, {}))
        step();
}

CompareSwitchEffect::CompareSwitchEffect(QObject *parent)
    : QGraphicsEffect(parent) {}

void CompareSwitchEffect::setProgress(double progress) {
    progress_ = progress;
    update();
}

void CompareSwitchEffect::draw(QPainter *painter) {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    // The scale runs from 0.985 at progress 0 to 1 at progress 1. An overshoot to 1.1 gives
    // 1.0015. Opacity is clamped, so overshoot never exceeds full opacity.
    const double scale = 0.985 + 0.015 * progress_;
    painter->save();
    painter->setOpacity(painter->opacity() * std::clamp(progress_, 0.0, 1.0));
    // The widget is scaled about its centre. The vertical shift is (1 − progress) × 2.5 % of its
    // height, so a 200 px widget starts 5 px low and rises slightly above its place during an
    // overshoot.
    painter->translate(bounds.center() + QPointF(0, (1 - progress_) * 0.025 * bounds.height()));
    painter->scale(scale, scale);
    painter->translate(-bounds.center());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

namespace {

QVariantAnimation *switchAnimation(QWidget *holder, std::chrono::milliseconds length, bool incoming) {
    auto *animation = new QVariantAnimation(holder);
    animation->setObjectName(incoming ? QStringLiteral("compare-switch-in") : QStringLiteral("compare-switch-out"));
    animation->setStartValue(incoming ? 0.0 : 1.0);
    animation->setEndValue(incoming ? 1.0 : 0.0);
    animation->setDuration(int(std::max<qint64>(0, length.count())));
    // The incoming curve, OutBack, goes past 1 before settling, which gives the entering widget
    // its slight overshoot.
    animation->setEasingCurve(incoming ? QEasingCurve::OutBack : QEasingCurve::InCubic);
    return animation;
}

// The effect of `widget`, made when it has none of its own kind.
CompareSwitchEffect *switchEffectOf(QWidget *widget, double progress) {
    // An existing switch effect is reused. Otherwise a new one is installed, replacing whatever
    // effect the widget had.
    auto *effect = qobject_cast<CompareSwitchEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new CompareSwitchEffect;
        widget->setGraphicsEffect(effect); // owned by the widget
    }
    effect->setProgress(progress);
    return effect;
}

} // namespace

CompareSwitcher::CompareSwitcher(QWidget *holder, std::chrono::milliseconds length)
    : QObject(holder)
    , holder_(holder)
    , in_(switchAnimation(holder, length, true))
    , out_(switchAnimation(holder, length, false)) {
    connect(in_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Both widgets are held by QPointer, so these handlers do nothing once the widget is gone.
        if (entering_)
            switchEffectOf(entering_, value.toDouble());
    });
    connect(in_, &QAbstractAnimation::finished, this, [this] {
        // The effect is removed at the end, so the entered widget is drawn directly again.
        if (entering_)
            entering_->setGraphicsEffect(nullptr);
    });
    connect(out_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (ghost_)
            switchEffectOf(ghost_, value.toDouble());
    });
    connect(out_, &QAbstractAnimation::finished, this, [this] {
        if (ghost_)
            ghost_->deleteLater();
    });
}

void CompareSwitcher::replace(QWidget *outgoing, QWidget *incoming) {
    // A new replace cuts short any running switch. The previous entering widget loses its effect
    // and the old picture is deleted at once, so rapid switches never stack pictures.
    in_->stop();
    out_->stop();
    if (entering_)
        entering_->setGraphicsEffect(nullptr);
    if (ghost_)
        delete ghost_.data();
    // Motion needs an outgoing widget and a positive length. Both animations share the same
    // length, so checking in_ is enough.
    const bool moving = outgoing && in_->duration() > 0;
    if (outgoing) {
        // A picture is taken only of a visible widget. A hidden one just leaves without motion
        // out.
        if (moving && outgoing->isVisible()) {
            // A picture of it leaves in its place, so nothing of the old widget can still be found or pressed.
            auto *ghost = new QLabel(holder_);
            ghost->setPixmap(outgoing->grab());
            ghost->setGeometry(outgoing->geometry());
            ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
            ghost->show();
            // The picture is lowered so that the incoming widget draws above it.
            ghost->lower();
            ghost_ = ghost;
        }
        holder_->layout()->removeWidget(outgoing);
        outgoing->hide();
        outgoing->deleteLater();
    }
    holder_->layout()->addWidget(incoming);
    // Without motion, the new widget simply appears with no effect installed.
    if (!moving)
        return;
    entering_ = incoming;
    // Progress starts at 0, so the widget stays invisible until the first animation frame.
    switchEffectOf(incoming, 0.0);
    in_->start();
    if (ghost_)
        out_->start();
}

} // namespace vyn
