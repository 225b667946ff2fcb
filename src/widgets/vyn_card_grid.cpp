#include "widgets/vyn_card_grid.h"

#include <QEvent>

#include <algorithm>

namespace vyn {

VynCardGrid::VynCardGrid(const QList<QWidget *> &cards, VynCardGridBreakpoints breakpoints, int gap,
                         VynCardGridHeight cardHeight, QWidget *parent)
    : QWidget(parent)
    , cards_(cards)
    , breakpoints_(breakpoints)
    , gap_(gap)
    , cardHeight_(cardHeight) {
    for (QWidget *card : cards_)
        card->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int VynCardGrid::columnsFor(int width, VynCardGridBreakpoints breakpoints) {
    if (width >= breakpoints.three)
        return 3;
    if (width >= breakpoints.two)
        return 2;
    return 1;
}

int VynCardGrid::place(int width, bool apply) const {
    const int columns = columnsFor(width, breakpoints_);
    const int cardWidth = std::max(0, (width - (columns - 1) * gap_) / columns);
    const auto heightOf = [cardWidth](const QWidget *card) {
        return std::max(card->minimumHeight(), card->hasHeightForWidth() ? card->heightForWidth(cardWidth)
                                                                         : card->sizeHint().height());
    };
    int y = 0;
    for (int start = 0; start < cards_.size(); start += columns) {
        const int end = std::min<int>(start + columns, static_cast<int>(cards_.size()));
        int rowHeight = 0;
        for (int i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, heightOf(cards_[i]));
        if (apply) {
            for (int i = start; i < end; ++i) {
                const int height = cardHeight_ == VynCardGridHeight::row ? rowHeight : heightOf(cards_[i]);
                cards_[i]->setGeometry((i - start) * (cardWidth + gap_), y, cardWidth, height);
            }
        }
        y += rowHeight + gap_;
    }
    return cards_.isEmpty() ? 0 : y - gap_;
}

int VynCardGrid::heightForWidth(int width) const {
    return place(width, false);
}

QSize VynCardGrid::sizeHint() const {
    const int w = std::max(width(), 320);
    return {w, heightForWidth(w)};
}

QSize VynCardGrid::minimumSizeHint() const {
    return {0, 0};
}

void VynCardGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

bool VynCardGrid::event(QEvent *event) {
    if (event->type() == QEvent::LayoutRequest) {
        place(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

} // namespace vyn
