/*
 * Lays cards out in rows of equal-width columns, where the column count comes from width rules.
 * One routine, `place`, both measures and positions the cards. heightForWidth calls it only to
 * measure, while resizeEvent, layout requests and addCard call it to apply geometry. Because the
 * grid reports height-for-width, parent layouts ask for its height at a given width, and
 * `keepsRows` also turns that height into the minimum.
 */
#include "widgets/vyn_card_grid.h"

#include <QEvent>

#include <algorithm>
#include <climits>

namespace vyn {

namespace {

QList<VynCardGridColumns> rulesOf(VynCardGridBreakpoints breakpoints) {
    // When both breakpoints are equal, the three-column rule is listed first and so wins the tie.
    return {{breakpoints.three, 3}, {breakpoints.two, 2}};
}

} // namespace

VynCardGrid::VynCardGrid(const QList<QWidget *> &cards, QList<VynCardGridColumns> columns, int gap,
                         VynCardGridHeight cardHeight, VynCardGridSizing sizing, QWidget *parent)
    : QWidget(parent)
    , cards_(cards)
    , columns_(std::move(columns))
    , gap_(gap)
    , cardHeight_(cardHeight)
    , sizing_(sizing) {
    for (QWidget *card : cards_)
        card->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

VynCardGrid::VynCardGrid(const QList<QWidget *> &cards, VynCardGridBreakpoints breakpoints, int gap,
                         VynCardGridHeight cardHeight, QWidget *parent)
    : VynCardGrid(cards, rulesOf(breakpoints), gap, cardHeight, {}, parent) {}

int VynCardGrid::columnsFor(int width, VynCardGridBreakpoints breakpoints) {
    return columnsFor(width, rulesOf(breakpoints));
}

// Of the rules the width reaches, the one from the widest width; the first listed among equals.
int VynCardGrid::columnsFor(int width, const QList<VynCardGridColumns> &columns) {
    // With rules {900 → 3, 600 → 2}, a width of 700 reaches only the 600 rule and gives 2, and a
    // width of 500 reaches none and gives 1. Clamping columns to at least 1 keeps the division in
    // `place` from being by zero.
    int reached = 1;
    int from = INT_MIN;
    for (const VynCardGridColumns &rule : columns)
        if (width >= rule.fromWidth && rule.fromWidth > from) {
            reached = std::max(1, rule.columns);
            from = rule.fromWidth;
        }
    return reached;
}

void VynCardGrid::addCard(QWidget *card) {
    card->setParent(this);
    cards_.append(card);
    card->show();
    updateGeometry();
    // Places the new card at once at the current width instead of waiting for a resize.
    place(width(), true);
}

int VynCardGrid::place(int width, bool apply) const {
    const int columns = columnsFor(width);
    // At width 700 with 2 columns and a gap of 16, each card is (700 − 16) / 2 = 342 px wide; very
    // narrow widths clamp to 0.
    const int cardWidth = std::max(0, (width - (columns - 1) * gap_) / columns);
    const auto heightOf = [this, cardWidth](const QWidget *card) {
        const int floor = sizing_.floor == VynCardGridFloor::minimumHeight ? card->minimumHeight()
                                                                           : card->minimumSizeHint().height();
        return std::max(floor, card->hasHeightForWidth() ? card->heightForWidth(cardWidth)
                                                         : card->sizeHint().height());
    };
    int y = 0;
    // Cards fill rows in list order, `columns` per row; the last row may be shorter.
    for (int start = 0; start < cards_.size(); start += columns) {
        const int end = std::min<int>(start + columns, static_cast<int>(cards_.size()));
        int rowHeight = 0;
        for (int i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, heightOf(cards_[i]));
        if (apply) {
            for (int i = start; i < end; ++i) {
                // In `own` mode a card gets its own height and sits at the top of a row that is
                // still as high as the row's highest card.
                const int height = cardHeight_ == VynCardGridHeight::row ? rowHeight : heightOf(cards_[i]);
                cards_[i]->setGeometry((i - start) * (cardWidth + gap_), y, cardWidth, height);
            }
        }
        y += rowHeight + gap_;
    }
    // A gap follows each row and the last one is taken off: rows of 100 and 80 with a gap of 16
    // give 212 − 16 = 196. An empty grid is 0 high.
    return cards_.isEmpty() ? 0 : y - gap_;
}

int VynCardGrid::heightForWidth(int width) const {
    return place(width, false);
}

QSize VynCardGrid::sizeHint() const {
    // Before the grid has a real width, its hint measures it at 320 px.
    const int w = std::max(width(), 320);
    return {w, heightForWidth(w)};
}

QSize VynCardGrid::minimumSizeHint() const {
    return {0, sizing_.keepsRows ? heightForWidth(std::max(width(), 1)) : 0};
}

void VynCardGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

bool VynCardGrid::event(QEvent *event) {
    // A card that changed its size asks again for its row's height.
    if (event->type() == QEvent::LayoutRequest) {
        // A card's layout request reaches the grid here; re-placing refits the rows, and
        // updateGeometry tells the parent that the height for the width may have changed.
        place(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

} // namespace vyn
