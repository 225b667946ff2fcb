#pragma once

#include <QList>
#include <QWidget>

namespace vyn {

// Where a VynCardGrid turns to more columns: three from `three` px of width, two from `two`, else one.
struct VynCardGridBreakpoints {
    int three;
    int two;
};

// How high the cards of a grid row are.
enum class VynCardGridHeight {
    own, // each card as high as it needs
    row, // every card as high as the row's highest, so their buttons line up
};

// Cards in a wrap, `gap` px apart both ways, as many columns as the breakpoints allow for the width. Each
// card is (width - gap x (columns - 1)) / columns wide; a row is as high as its highest card (its height for
// that width, or its size hint, and never below its minimum height). The cards become the grid's children.
class VynCardGrid : public QWidget {
    Q_OBJECT

public:
    VynCardGrid(const QList<QWidget *> &cards, VynCardGridBreakpoints breakpoints, int gap,
                VynCardGridHeight cardHeight, QWidget *parent = nullptr);

    static int columnsFor(int width, VynCardGridBreakpoints breakpoints);
    int columns() const { return columnsFor(width(), breakpoints_); }
    QList<QWidget *> cards() const { return cards_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int place(int width, bool apply) const;

    QList<QWidget *> cards_;
    VynCardGridBreakpoints breakpoints_;
    int gap_;
    VynCardGridHeight cardHeight_;
};

} // namespace vyn
