#pragma once

#include <QList>
#include <QWidget>

namespace vyn {

// From `fromWidth` px of width on, a grid shows `columns` columns; the widest rule the width reaches applies,
// below every rule one column.
struct VynCardGridColumns {
    int fromWidth = 0;
    int columns = 1;
};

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

// What a card's height never goes below.
enum class VynCardGridFloor {
    minimumHeight,   // the minimum height set on the card
    minimumSizeHint, // the minimum the card's own layout needs
};

// How a grid sizes its cards and itself. The defaults let the page squeeze the grid; `keepsRows` makes the
// grid's minimum height the height of its rows at its width, so a page can never cut a row.
struct VynCardGridSizing {
    VynCardGridFloor floor = VynCardGridFloor::minimumHeight;
    bool keepsRows = false;

    // Tiles of figures or methods: never below what their layout needs, never cut by the page.
    static constexpr VynCardGridSizing tiles() { return {VynCardGridFloor::minimumSizeHint, true}; }
};

// Cards in a wrap, `gap` px apart both ways, as many columns as the column rules allow for the width. Each
// card is (width - gap x (columns - 1)) / columns wide; a row is as high as its highest card (its height for
// that width, or its size hint, and never below its floor). The cards become the grid's children.
class VynCardGrid : public QWidget {
    Q_OBJECT

public:
    VynCardGrid(const QList<QWidget *> &cards, QList<VynCardGridColumns> columns, int gap,
                VynCardGridHeight cardHeight, VynCardGridSizing sizing = {}, QWidget *parent = nullptr);
    VynCardGrid(const QList<QWidget *> &cards, VynCardGridBreakpoints breakpoints, int gap,
                VynCardGridHeight cardHeight, QWidget *parent = nullptr);

    static int columnsFor(int width, VynCardGridBreakpoints breakpoints);
    static int columnsFor(int width, const QList<VynCardGridColumns> &columns);
    int columnsFor(int width) const { return columnsFor(width, columns_); }
    int columns() const { return columnsFor(width()); }

    // Appends a card after the others and shows it; the grid takes it.
    void addCard(QWidget *card);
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
    QList<VynCardGridColumns> columns_;
    int gap_;
    VynCardGridHeight cardHeight_;
    VynCardGridSizing sizing_;
};

} // namespace vyn
