/*
 * Shows a number that counts to its target through a QVariantAnimation running from 0 to 1. Each
 * tick maps that fraction onto the span from from_ to target_, and show passes the result to the
 * builder, which may update its view in place or return a new view to replace it. setValue
 * restarts the count from the value shown at that moment.
 */
#include "widgets/vyn_animated_number.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vyn {

VynAnimatedNumber::VynAnimatedNumber(double value, Builder builder, std::chrono::milliseconds duration,
                                     QEasingCurve curve, QWidget *parent)
    : QWidget(parent)
    , builder_(std::move(builder))
    , animation_(new QVariantAnimation(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(static_cast<int>(duration.count()));
    animation_->setEasingCurve(curve);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &t) { show(from_ + (target_ - from_) * t.toDouble()); });
    // The count ends with current_ exactly equal to target_.
    connect(animation_, &QVariantAnimation::finished, this, [this] { show(target_); });
    // The first view is built at 0, so the first setValue counts up from 0.
    show(0.0);
    setValue(value);
}

void VynAnimatedNumber::setValue(double value) {
    // A repeated value neither restarts a running count nor redraws a settled one.
    if (value == target_ && (isAnimating() || current_ == value))
        return;
    from_ = current_;
    target_ = value;
    animation_->stop();
    // A zero or negative duration jumps straight to the value.
    if (animation_->duration() <= 0) {
        show(target_);
        return;
    }
    animation_->start();
}

bool VynAnimatedNumber::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void VynAnimatedNumber::show(double current) {
    current_ = current;
    if (!builder_)
        return;
    QWidget *next = builder_(view_, current);
    // The same widget returned means it was updated in place; a different one replaces and deletes
    // the old view, and null leaves no view.
    if (next == view_)
        return;
    if (view_) {
        layout()->removeWidget(view_);
        delete view_;
    }
    view_ = next;
    if (view_)
        layout()->addWidget(view_);
}

} // namespace vyn
