#pragma once

#include <QEasingCurve>
#include <QWidget>

#include <chrono>
#include <functional>

class QVariantAnimation;

namespace vyn {

// A number that counts to its value. Each frame calls the builder with the value to show; the builder
// gets the view it returned last time (null at first) and returns the view to show, usually the same one
// updated in place. On first display the count starts at 0; a new value counts on from the value shown.
class VynAnimatedNumber : public QWidget {
    Q_OBJECT

public:
    using Builder = std::function<QWidget *(QWidget *previous, double current)>;

    VynAnimatedNumber(double value, Builder builder, std::chrono::milliseconds duration,
                      QEasingCurve curve = QEasingCurve::OutCubic, QWidget *parent = nullptr);

    void setValue(double value);
    double value() const { return target_; }
    // The value shown right now.
    double currentValue() const { return current_; }
    bool isAnimating() const;
    QWidget *view() const { return view_; }

private:
    void show(double current);

    Builder builder_;
    double from_ = 0;
    double target_ = 0;
    double current_ = 0;
    QWidget *view_ = nullptr;
    QVariantAnimation *animation_;
};

} // namespace vyn
