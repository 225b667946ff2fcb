/*
 * Lays two widgets out in one box layout that switches between top-to-bottom and left-to-right as
 * the row's width crosses the breakpoint. The switch is made in a call that resizeEvent queues.
 * Meanwhile, the layout's heightForWidth answers every width with the height of the arrangement
 * that width will get, which heightArranged computes without changing the layout. arrange applies
 * one arrangement (spacing, direction, stretch, top alignment and size policies) and then calls
 * onArrange.
 */
#include "widgets/responsive_row.h"

#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace vyn {

namespace {

// The row's box: a width that crosses the breakpoint is answered with the other arrangement's height.
class ArrangingBoxLayout : public QBoxLayout {
public:
    explicit ArrangingBoxLayout(const ResponsiveRow *row)
        : QBoxLayout(QBoxLayout::TopToBottom)
        , row_(row) {}

    // On the same side of the breakpoint as the present arrangement, the box's own answer holds;
    // across it, heightArranged supplies the other arrangement's height. For example, with
    // breakpoint 600, a row stacked now and asked about width 800 gets the side-by-side height.
    int heightForWidth(int width) const override {
        const bool wide = row_->isSideBySideAt(width);
        return wide == row_->isSideBySide() ? QBoxLayout::heightForWidth(width) : row_->heightArranged(wide, width);
    }

private:
    const ResponsiveRow *row_;
};

// Items without height-for-width use their hint's height; either way the result is kept within the
// item's minimum and maximum heights.
int itemHeight(const QLayoutItem *item, int width) {
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::clamp(height, item->minimumSize().height(), item->maximumSize().height());
}

} // namespace

ResponsiveRow::ResponsiveRow(QWidget *first, int firstShare, QWidget *second, int secondShare, int breakpoint,
                             int gap, QWidget *parent)
    : QWidget(parent)
    , layout_(new ArrangingBoxLayout(this))
    , first_(first)
    , second_(second)
    , firstShare_(firstShare)
    , secondShare_(secondShare)
    , breakpoint_(breakpoint)
    , stackedGap_(gap)
    , sideBySideGap_(gap) {
    setLayout(layout_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(gap);
    layout_->addWidget(first_);
    layout_->addWidget(second_);
    // The row starts stacked whatever its width, and the first resize past the breakpoint switches
    // it.
    arrange(false);
}

// Like the box itself, it skips empty items, so a hidden part takes neither height nor a gap.
int ResponsiveRow::heightArranged(bool sideBySide, int width) const {
    const QLayoutItem *first = layout_->itemAt(0);
    const QLayoutItem *second = layout_->itemAt(1);
    QList<std::pair<const QLayoutItem *, int>> shown;
    for (const auto &[item, share] : {std::pair{first, firstShare_}, std::pair{second, secondShare_}})
        if (item && !item->isEmpty())
            shown.append({item, share});
    if (shown.isEmpty())
        return 0;
    if (!sideBySide) {
        // Stacked, each shown part gets the full width and the gaps fall between parts, e.g. parts
        // 100 and 80 high with gap 12 give 192.
        int height = stackedGap_ * static_cast<int>(shown.size() - 1);
        for (const auto &[item, share] : shown)
            height += itemHeight(item, width);
        return height;
    }
    // Parts without a share keep their own width; the others split the rest by their shares.
    int rest = width - sideBySideGap_ * static_cast<int>(shown.size() - 1);
    int shares = 0;
    for (const auto &[item, share] : shown) {
        if (share > 0)
            shares += share;
        else
            rest -= std::clamp(item->sizeHint().width(), item->minimumSize().width(), item->maximumSize().width());
    }
    int height = 0;
    for (const auto &[item, share] : shown) {
        const int partWidth =
            share > 0 ? std::max(0, rest) * share / shares
                      : std::clamp(item->sizeHint().width(), item->minimumSize().width(), item->maximumSize().width());
        // Side by side, the row is as tall as its tallest part at that part's width.
        height = std::max(height, itemHeight(item, partWidth));
    }
    return height;
}


void ResponsiveRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Rearranged once the running layout pass is over: changing the layout inside it would leave the parents
    // with the heights of the old arrangement.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The breakpoint is tested against the width when the queued call runs, not the width
            // this event carried.
            const bool wide = width() >= breakpoint_;
            if (wide != sideBySide_)
                arrange(wide);
        },
        Qt::QueuedConnection);
}

void ResponsiveRow::setOnArrange(std::function<void(bool)> onArrange) {
    onArrange_ = std::move(onArrange);
    // The new callback is called at once with the present arrangement.
    if (onArrange_)
        onArrange_(sideBySide_);
}

void ResponsiveRow::setGaps(int stackedGap, int sideBySideGap) {
    stackedGap_ = stackedGap;
    sideBySideGap_ = sideBySideGap;
    // Only the present arrangement's gap reaches the layout now; the other is applied when arrange
    // switches.
    layout_->setSpacing(sideBySide_ ? sideBySideGap_ : stackedGap_);
}

void ResponsiveRow::arrange(bool sideBySide) {
    sideBySide_ = sideBySide;
    layout_->setSpacing(sideBySide ? sideBySideGap_ : stackedGap_);
    layout_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stretch applies only side by side, where the shares split the width; stacked parts take
    // their own heights.
    layout_->setStretchFactor(first_, sideBySide ? firstShare_ : 0);
    layout_->setStretchFactor(second_, sideBySide ? secondShare_ : 0);
    layout_->setAlignment(first_, sideBySide ? Qt::AlignTop : Qt::Alignment());
    layout_->setAlignment(second_, sideBySide ? Qt::AlignTop : Qt::Alignment());
    // Equal shares need equal starting widths; the hints would otherwise tilt the split.
    for (const auto &[part, share] : {std::pair{first_, firstShare_}, std::pair{second_, secondShare_}})
        if (share > 0)
            part->setSizePolicy(sideBySide ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                                QSizePolicy::Preferred);
    if (onArrange_)
        onArrange_(sideBySide);
}

} // namespace vyn
