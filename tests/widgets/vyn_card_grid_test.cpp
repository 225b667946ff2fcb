/*
 * Tests VynCardGrid: how many columns a width gets from rule lists or breakpoints, where cards are
 * placed and how high they are in own and row height modes, what heightForWidth answers, which
 * floor a card's height keeps, whether a parent layout may squeeze the grid, and how cards added
 * later are placed. Three helper card kinds supply fixed minimum heights, heights that grow as the
 * width shrinks, and separate wanted and needed heights.
 */
#include "widgets/vyn_card_grid.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <climits>

using namespace vyn;

namespace {

// A card that is `base` px high at 300 px of width and grows as it narrows, like wrapped text.
class WrappingCard : public QWidget {
public:
    explicit WrappingCard(int base)
        : base_(base) {}
    bool hasHeightForWidth() const override { return true; }
    // Integer division, so base 100 at 500 px gives 60; std::max keeps a width of 0 from dividing
    // by zero.
    int heightForWidth(int width) const override { return base_ * 300 / std::max(width, 1); }

private:
    int base_;
};

// The returned widgets have no parent and only a minimum height, which the tests below read as
// each card's height.
QList<QWidget *> fixedCards(std::initializer_list<int> heights) {
    QList<QWidget *> cards;
    for (const int height : heights) {
        auto *card = new QWidget;
        card->setMinimumHeight(height);
        cards.append(card);
    }
    return cards;
}

// A card that wants `wanted` px of height and whose layout needs `needed`.
class HintedCard : public QWidget {
public:
    // With wanted below needed, the height a card gets shows which of the two hints the grid
    // honours.
    HintedCard(int wanted, int needed)
        : wanted_(wanted)
        , needed_(needed) {}
    QSize sizeHint() const override { return {100, wanted_}; }
    QSize minimumSizeHint() const override { return {0, needed_}; }

private:
    int wanted_;
    int needed_;
};

} // namespace

// The rule with the greatest width not above the given width wins, whatever the list order: tiles
// at 999 misses 1000 but reaches 700, so 3; odd at 600 reaches both 500 rules, takes the first
// listed, and its 0 columns counts as 1.
TEST(VynCardGrid, ColumnRulesTakeTheWidestRuleTheWidthReaches) {
    const QList<VynCardGridColumns> tiles{{1000, 4}, {700, 3}, {0, 2}};
    const QList<VynCardGridColumns> unordered{{0, 2}, {1000, 4}, {700, 3}};
    const QList<VynCardGridColumns> fromWide{{760, 3}};
    const QList<VynCardGridColumns> odd{{500, 0}, {500, 5}, {900, 2}};
    const struct {
        const QList<VynCardGridColumns> *columns;
        int width;
        int expected;
    } cases[] = {
        {&tiles, 1000, 4},    {&tiles, 999, 3},    {&tiles, 700, 3},    {&tiles, 699, 2}, {&tiles, 0, 2},
        {&unordered, 1200, 4}, {&unordered, 800, 3}, {&unordered, 10, 2}, {&fromWide, 760, 3},
        {&fromWide, 759, 1}, // below every rule
        {&odd, 600, 1},      // no columns counts as one; among equal widths the first listed holds
        {&odd, 900, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VynCardGrid::columnsFor(c.width, *c.columns), c.expected) << c.width;

    // The member columnsFor uses the grid's own rules, and columns() follows a resize: 800 reaches
    // 700, so 3.
    VynCardGrid grid({}, tiles, 10, VynCardGridHeight::row);
    EXPECT_EQ(grid.columnsFor(1000), 4);
    grid.resize(800, 10);
    EXPECT_EQ(grid.columns(), 3);
}

// At or above the first breakpoint three columns, at or above the second two, otherwise one; an
// INT_MAX second breakpoint is never reached, so 699 gets 1.
TEST(VynCardGrid, ColumnsFollowTheBreakpoints) {
    const struct {
        VynCardGridBreakpoints breakpoints;
        int width;
        int columns;
    } cases[] = {
        {{1040, 650}, 1040, 3}, {{1040, 650}, 1039, 2},   {{1040, 650}, 650, 2},
        {{1040, 650}, 649, 1},  {{700, INT_MAX}, 700, 3}, {{700, INT_MAX}, 699, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VynCardGrid::columnsFor(c.width, c.breakpoints), c.columns) << c.width;
}

TEST(VynCardGrid, CardsKeepTheirOwnHeightOrTakeTheRows) {
    const struct {
        VynCardGridHeight mode;
        int firstRowHeights[3];
    } cases[] = {
        {VynCardGridHeight::own, {40, 50, 60}},
        {VynCardGridHeight::row, {60, 60, 60}},
    };
    for (const auto &c : cases) {
        const QList<QWidget *> cards = fixedCards({40, 50, 60, 70});
        VynCardGrid grid(cards, {1000, 620}, 12, c.mode);
        grid.show();
        grid.resize(1000, grid.heightForWidth(1000));
        QCoreApplication::processEvents();
        // (1000 - 2 x 12) / 3 = 325; the fourth card starts a second row under the highest of the first.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cards[i]->geometry(), QRect(i * 337, 0, 325, c.firstRowHeights[i])) << i;
        EXPECT_EQ(cards[3]->geometry(), QRect(0, 72, 325, 70));
        // 72 for the first row and spacing plus 70 for the second card row.
        EXPECT_EQ(grid.heightForWidth(1000), 142);
        EXPECT_EQ(grid.columns(), 3);

        // 700 reaches the 620 breakpoint: two columns of (700 - 12) / 2 = 344 px, the second
        // starting at 356.
        grid.resize(700, grid.heightForWidth(700));
        EXPECT_EQ(grid.columns(), 2);
        EXPECT_EQ(cards[1]->geometry().topLeft(), QPoint(356, 0));
        EXPECT_EQ(cards[1]->height(), 50);
        EXPECT_EQ(cards[0]->height(), c.mode == VynCardGridHeight::row ? 50 : 40);
        // The third card opens row two at 50 + 12 = 62 px; in row mode it takes the 70 px of the
        // fourth card beside it.
        EXPECT_EQ(cards[2]->geometry(), QRect(0, 62, 344, c.mode == VynCardGridHeight::row ? 70 : 60));
    }
}

TEST(VynCardGrid, HeightForWidthAsksTheCardsAtTheirColumnWidth) {
    QList<QWidget *> cards{new WrappingCard(100), new WrappingCard(50)};
    VynCardGrid grid(cards, {1000, 600}, 10, VynCardGridHeight::row);
    grid.show();
    // Two columns of 300 px: the higher card is 100 px; one column of 500 px: 60 + 10 + 30.
    EXPECT_EQ(grid.heightForWidth(610), 100);
    EXPECT_EQ(grid.heightForWidth(500), 100);
    grid.resize(610, grid.heightForWidth(610));
    // Row mode stretches the 50-based card to the row's 100 px, and it starts at 300 + 10.
    EXPECT_EQ(cards[1]->geometry(), QRect(310, 0, 300, 100));
    const VynCardGrid empty(QList<QWidget *>{}, {1000, 600}, 10, VynCardGridHeight::own);
    EXPECT_EQ(empty.heightForWidth(800), 0);
}

// With the minimumHeight floor the card gets its 30 px set minimum over its 20 px hint; with the
// minimumSizeHint floor it gets its layout's 80 px.
TEST(VynCardGrid, CardsNeverGoBelowTheirFloor) {
    const struct {
        VynCardGridFloor floor;
        int height;
    } cases[] = {
        {VynCardGridFloor::minimumHeight, 30},
        {VynCardGridFloor::minimumSizeHint, 80},
    };
    for (const auto &c : cases) {
        // 20 px wanted, 80 px needed by its layout, 30 px set.
        auto *card = new HintedCard(20, 80);
        card->setMinimumHeight(30);
        VynCardGrid grid({card}, {{0, 1}}, 10, VynCardGridHeight::own, {c.floor, false});
        grid.show();
        grid.resize(400, grid.heightForWidth(400));
        EXPECT_EQ(grid.heightForWidth(400), c.height);
        EXPECT_EQ(card->geometry(), QRect(0, 0, 400, c.height));
    }
}

TEST(VynCardGrid, ThePageCanSqueezeTheGridUnlessItKeepsItsRows) {
    for (const bool keepsRows : {false, true}) {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *grid = new VynCardGrid(fixedCards({40, 50, 60}), {{600, 3}, {0, 1}}, 10, VynCardGridHeight::row,
                                     {VynCardGridFloor::minimumHeight, keepsRows});
        column->addWidget(grid);
        // 300 px is below 600, so the {0, 1} rule gives one column.
        grid->resize(300, 10);
        // One column at 300 px: 40 + 10 + 50 + 10 + 60.
        EXPECT_EQ(grid->minimumSizeHint(), QSize(0, keepsRows ? 170 : 0)) << keepsRows;
        // The page is only 60 px high, so only a grid whose minimum height is 170 pushes past it.
        page.resize(300, 60);
        page.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->height() >= 170, keepsRows) << grid->height();
    }
}

TEST(VynCardGrid, CardsAddedOneAtATimeJoinTheRowsAndShow) {
    // The grid is resized to 700 before any card exists, so later cards must be laid out at two
    // columns without another resize.
    VynCardGrid grid({}, {{1000, 4}, {620, 2}}, 12, VynCardGridHeight::row, VynCardGridSizing::tiles());
    grid.resize(700, 200);
    grid.show();
    EXPECT_EQ(grid.heightForWidth(700), 0);
    for (const int height : {40, 70, 50})
        grid.addCard(new HintedCard(height - 10, height));
    const QList<QWidget *> cards = grid.cards();
    ASSERT_EQ(cards.size(), 3);
    // Two columns of (700 - 12) / 2 = 344 px; the first row as high as its highest card.
    EXPECT_EQ(cards[0]->geometry(), QRect(0, 0, 344, 70));
    EXPECT_EQ(cards[1]->geometry(), QRect(356, 0, 344, 70));
    // The second row starts at 70 + 12 = 82.
    EXPECT_EQ(cards[2]->geometry(), QRect(0, 82, 344, 50));
    for (QWidget *card : cards) {
        EXPECT_EQ(card->parentWidget(), &grid);
        EXPECT_TRUE(card->isVisible());
    }
    // 82 plus the 50 px of the last row.
    EXPECT_EQ(grid.heightForWidth(700), 132);
}
