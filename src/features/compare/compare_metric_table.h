#pragma once

#include "data/component_catalog.h"

#include <QList>
#include <QWidget>

#include <chrono>

class QGridLayout;
class QVariantAnimation;

namespace vyn {

// When the characteristic cards appear: card i starts `delay + step × i` after it is built and fades in
// while sliding up from 12 % of its height below, over `duration`.
struct CompareRevealTimings {
    std::chrono::milliseconds delay{130};
    std::chrono::milliseconds step{65};
    std::chrono::milliseconds duration{430};
};

// A card that enters once, after its delay; a card gone before then never starts.
class CompareStaggeredReveal : public QWidget {
    Q_OBJECT

public:
    CompareStaggeredReveal(int index, QWidget *child, CompareRevealTimings timings, bool animate,
                           QWidget *parent = nullptr);

    std::chrono::milliseconds delay() const { return delay_; }
    bool hasStarted() const { return started_; }
    // 0 before the start, 1 once shown.
    double progress() const { return progress_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void start();
    void place();

    QWidget *child_;
    std::chrono::milliseconds delay_;
    QVariantAnimation *animation_;
    bool started_ = false;
    double progress_ = 0;
};

// The characteristic table of A against B: one card per characteristic (the label, the badge of the
// better side such as "B · 100,0% MAIOR", and one box per side marked "MELHOR", "PIOR", "IGUAL" or
// neutral), in two columns from 760 px on, else one; a colour note under them. With `animate` the cards
// enter one after another (the screen asks for it when the details open), else they stand at once.
class CompareMetricTable : public QWidget {
    Q_OBJECT

public:
    static constexpr int twoColumnsFrom = 760;

    CompareMetricTable(const ComponentSpec &left, const ComponentSpec &right, bool animate,
                       CompareRevealTimings timings = {}, QWidget *parent = nullptr);

    int columns() const { return columns_; }
    const QList<CompareStaggeredReveal *> &cards() const { return cards_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int columns);

    QGridLayout *grid_;
    QList<CompareStaggeredReveal *> cards_;
    int columns_ = 0;
};

} // namespace vyn
