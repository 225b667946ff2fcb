#pragma once

#include "domain/bottleneck_report.h"
#include "domain/game_performance.h"
#include "domain/hardware_inventory.h"

#include <QEasingCurve>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QPushButton;
class QVariantAnimation;

namespace vyn {

class NetworkPictureCache;
class TurningChevron;
class VynAnimatedNumber;
class VynLabel;
class VynPanel;
class VynText;

namespace dashboard {

// Where game pictures may come from: one https host.
struct GamePictureSource {
    QString host = QStringLiteral("cdn.cloudflare.steamstatic.com");
    NetworkPictureCache *cache = nullptr; // none: the process's cache
};

// The brand's accent gradient from the top-left to the bottom-right corner of `box`.
QLinearGradient accentGradient(const QRectF &box);
// An animation of a number from 0 to 1 (or any range) that calls `step` with each value.
QVariantAnimation *tween(QObject *owner, std::chrono::milliseconds duration, QEasingCurve curve,
                         std::function<void(double)> step);
// Runs `animation` from `from` to `to`, stopping a run under way.
void runTo(QVariantAnimation *animation, double from, double to);

// The severity colour of a bottleneck verdict.
QRgb severityColor(BottleneckSeverity severity);


// A rounded value bar whose fill grows to its fraction.
class AnimatedBrandBar : public QWidget {
    Q_OBJECT
public:
    AnimatedBrandBar(double fraction, int barHeight, const QString &label, QWidget *parent = nullptr);
    void setFraction(double fraction);
    void setLabel(const QString &label);
    double fraction() const { return target_; }
    double shownFraction() const { return shown_; }
    // "42%", the fraction times 100 rounded.
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double target_ = 0;
    double shown_ = 0;
    QVariantAnimation *animation_;
};

// The bottleneck verdict, unfolding its advice on a tap.
class BottleneckPanel : public QWidget {
    Q_OBJECT
public:
    explicit BottleneckPanel(const BottleneckReport &report, QWidget *parent = nullptr);
    void setReport(const BottleneckReport &report);
    bool isExpanded() const { return expanded_; }
    void toggle();
    VynPanel *panel() const { return panel_; }

private:
    void refresh();

    BottleneckReport report_;
    bool expanded_ = false;
    VynPanel *panel_;
    QWidget *circle_;
    QRgb circleColor_ = 0;
    VynLabel *eyebrow_;
    VynText *title_;
    QWidget *detailsBox_;
    VynText *details_ = nullptr;
    VynText *hint_;
    TurningChevron *chevron_;
    QVariantAnimation *chevronTurn_;
    QVariantAnimation *entrance_;
    QVariantAnimation *unfold_;
};

// One game's estimate with its header picture.
class GameCard : public QWidget {
    Q_OBJECT
public:
    GameCard(const GamePerformanceEstimate &estimate, const GamePictureSource &source,
             QWidget *parent = nullptr);
    void setEstimate(const GamePerformanceEstimate &estimate);
    const GamePerformanceEstimate &estimate() const { return estimate_; }
    bool isHovered() const { return hovered_; }
    bool hasPicture() const { return !picture_.isNull(); }
    AnimatedBrandBar *bar() const { return bar_; }
    VynText *statusLine() const { return status_; }
    QString tooltipText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void loadPicture();
    void refreshTexts();
    int pictureHeight() const;

    GamePerformanceEstimate estimate_;
    GamePictureSource source_;
    QString requestedUrl_;
    QImage picture_;
    bool hovered_ = false;
    double hover_ = 0;
    QVariantAnimation *hoverAnimation_;
    QWidget *body_;
    VynText *name_;
    VynAnimatedNumber *average_;
    AnimatedBrandBar *bar_;
    VynText *status_;
};

// The typical frame rate and one card per built-in game, six at first and all fifteen on demand.
class GamePerformancePanel : public QWidget {
    Q_OBJECT
public:
    explicit GamePerformancePanel(const GamePictureSource &source = {}, QWidget *parent = nullptr);
    void setInventory(const std::optional<HardwareInventory> &inventory);
    bool isExpanded() const { return expanded_; }
    void toggle();
    QList<GameCard *> cards() const { return cards_; }
    // Columns of cards at the present width.
    int columns() const;
    QPushButton *toggleButton() const { return toggle_; }

private:
    void rebuildCards();

    GamePictureSource source_;
    std::optional<HardwareInventory> inventory_;
    bool expanded_ = false;
    VynPanel *panel_;
    QWidget *waiting_;
    QWidget *content_;
    VynAnimatedNumber *score_;
    AnimatedBrandBar *scoreBar_;
    VynText *description_;
    QWidget *grid_;
    QList<GameCard *> cards_;
    QPushButton *toggle_;
    QVariantAnimation *toggleTurn_;
    double toggleAngle_ = 0;
};

} // namespace dashboard
} // namespace vyn
