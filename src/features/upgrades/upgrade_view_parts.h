#pragma once

#include "theme/vyn_theme.h"

#include <QEasingCurve>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <functional>

class QBoxLayout;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace vyn {

class TurningChevron;

// The animation lengths of the upgrades screen; tests set them to zero.
struct UpgradesTimings {
    std::chrono::milliseconds reveal{420};        // entrance of the banner, budget panel and cards
    std::chrono::milliseconds revealStagger{55};  // delay per entrance index
    std::chrono::milliseconds dealSwitch{380};    // a new deal or the hint coming in
    std::chrono::milliseconds chevronTurn{220};   // arrows of the folding panels
    std::chrono::milliseconds fold{240};          // height of the folding panels
    std::chrono::milliseconds cardPrice{440};     // prices of the part cards, store cards and plan items
    std::chrono::milliseconds optionPrice{420};   // prices of the candidate options
    std::chrono::milliseconds dealPrice{650};     // the big price of the summary
    std::chrono::milliseconds gain{620};          // gain figures and the plan's total and bar
    std::chrono::milliseconds gapCard{720};       // entrance of the budget gap card
    std::chrono::milliseconds gapBar{850};        // fill of its bar
    std::chrono::milliseconds planEntrance{650};  // entrance of the plan panel

    static UpgradesTimings none() {
        using std::chrono::milliseconds;
        UpgradesTimings t;
        t.reveal = t.revealStagger = t.dealSwitch = t.chevronTurn = t.fold = t.cardPrice = t.optionPrice =
            t.dealPrice = t.gain = t.gapCard = t.gapBar = t.planEntrance = milliseconds(0);
        return t;
    }
};

// Small building blocks shared by the panels of the upgrades screen.
namespace upgrades_ui {

QVBoxLayout *column(QWidget *owner, int spacing = 0);
QHBoxLayout *row(QWidget *owner, int spacing = 0);

// An outlined button with a 16-px icon in `color` that calls `onClick`.
QPushButton *outlinedButton(const QString &text, const QString &icon, std::function<void()> onClick,
                            QRgb color = VynTheme::text);

// A `size`-pixel square holding `icon` (`iconSize` pixels) in `color`, filled with that colour at
// `fillOpacity`, bordered with it at `borderOpacity` (no border at 0), its corners rounded by `radius`.
QWidget *iconBox(const QString &icon, int size, int iconSize, QRgb color, double fillOpacity, double borderOpacity,
                 int radius);

// `texts` and `button` side by side from `breakpoint` pixels on (the button at its own width, centred
// vertically), else the button under the texts at the left.
QWidget *textsAndButton(QWidget *texts, QWidget *button, int breakpoint, int gap);

// A money text of the screen (grouped thousands, two decimals) counting from 0 to `value` over `duration`,
// `prefix` before it, `size` pixels, `weight`, in `color`.
QWidget *moneyCounter(double value, std::chrono::milliseconds duration, double size, int weight, QRgb color,
                      const QString &prefix = {});

// How an entrance plays: after `delay`, over `duration` along `curve`, the child fades in while sliding up
// from `slideFraction` of its height (or `slidePixels` when given) to its place.
struct RevealOptions {
    std::chrono::milliseconds duration{420};
    std::chrono::milliseconds delay{0};
    QEasingCurve curve = QEasingCurve::OutCubic;
    double slideFraction = 0.035;
    int slidePixels = -1;
    bool played = false; // shown in place at once
};

// The entrance of a block of the screen; the animation belongs to the widget and ends with it.
class Reveal : public QWidget {
public:
    Reveal(QWidget *child, RevealOptions options, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    // The progress of the entrance, 0..1 (the curve's value may overshoot).
    double progress() const { return progress_; }

private:
    void apply(double value);

    QWidget *child_;
    QBoxLayout *layout_;
    QGraphicsOpacityEffect *opacity_ = nullptr;
    RevealOptions options_;
    double progress_ = 0;
};

// A bar `height` pixels high with rounded ends on the progress track that fills from 0 to `fill` (0..1) over
// `duration` along `curve`.
class FillBar : public QWidget {
public:
    FillBar(double fill, int height, QRgb color, std::chrono::milliseconds duration,
            QEasingCurve curve = QEasingCurve::OutCubic, QWidget *parent = nullptr);

    double fill() const { return fill_; }
    double shownFill() const { return shown_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double fill_;
    double shown_ = 0;
    QRgb color_;
};

// A hoverable inset panel whose tap unfolds its body under the header: the chevron turns half a turn over
// `turnDuration` and the height changes over `foldDuration`.
class FoldingPanel : public QWidget {
public:
    FoldingPanel(QWidget *header, QWidget *body, bool expanded, std::chrono::milliseconds turnDuration,
                 std::chrono::milliseconds foldDuration, QWidget *parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void toggle();
    void setOnToggled(std::function<void(bool expanded)> onToggled) { onToggled_ = std::move(onToggled); }

private:
    void show(double fold, double turn);
    void settle();

    QWidget *body_;
    TurningChevron *chevron_;
    QVariantAnimation *fold_;
    QVariantAnimation *turn_;
    bool expanded_;
    std::function<void(bool)> onToggled_;
};

} // namespace upgrades_ui
} // namespace vyn
