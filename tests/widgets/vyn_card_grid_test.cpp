#include "widgets/vyn_card_grid.h"

#include <QApplication>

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
    int heightForWidth(int width) const override { return base_ * 300 / std::max(width, 1); }

private:
    int base_;
};

QList<QWidget *> fixedCards(std::initializer_list<int> heights) {
    QList<QWidget *> cards;
    for (const int height : heights) {
        auto *card = new QWidget;
        card->setMinimumHeight(height);
        cards.append(card);
    }
    return cards;
}

} // namespace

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
        EXPECT_EQ(grid.heightForWidth(1000), 142);
        EXPECT_EQ(grid.columns(), 3);

        grid.resize(700, grid.heightForWidth(700));
        EXPECT_EQ(grid.columns(), 2);
        EXPECT_EQ(cards[1]->geometry().topLeft(), QPoint(356, 0));
        EXPECT_EQ(cards[1]->height(), 50);
        EXPECT_EQ(cards[0]->height(), c.mode == VynCardGridHeight::row ? 50 : 40);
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
    EXPECT_EQ(cards[1]->geometry(), QRect(310, 0, 300, 100));
    const VynCardGrid empty(QList<QWidget *>{}, {1000, 600}, 10, VynCardGridHeight::own);
    EXPECT_EQ(empty.heightForWidth(800), 0);
}
