/*
 * Places child tiles by hand in rows of equal width: the width rules set the column count, each
 * row is as high as its tallest tile, and one arrange pass serves both to measure (heightForWidth,
 * size hints) and to place (on resize, on a new tile, or when a tile asks for layout).
 */
#include "features/shared/tile_grid.h"

#include <QEvent>

#include <algorithm>

namespace vyn {

namespace {

// The tile's height-for-width is used when it has one, else its preferred height, and never less
// than its minimum size hint.
int tileHeight(const QWidget *tile, int width) {
    const int height = tile->hasHeightForWidth() ? tile->heightForWidth(width) : tile->sizeHint().height();
    return std::max(height, tile->minimumSizeHint().height());
}

} // namespace

TileGrid::TileGrid(QList<TileColumns> rules, int gap, QWidget *parent)
    : QWidget(parent)
    , rules_(std::move(rules))
    , gap_(gap) {
    // Widest rule first, so columnsFor can take the first rule that fits; the stable sort lets the
    // earlier of two rules with the same width win.
    std::stable_sort(rules_.begin(), rules_.end(),
                     [](const TileColumns &a, const TileColumns &b) { return a.fromWidth > b.fromWidth; });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileGrid::addTile(QWidget *tile) {
    tile->setParent(this);
    tiles_.append(tile);
    tile->show();
    updateGeometry();
    // The new tile is placed at once at the current width, not only at the next resize.
    arrange(width(), true);
}

int TileGrid::columnsFor(int width) const {
    for (const TileColumns &rule : rules_)
        if (width >= rule.fromWidth)
            return std::max(1, rule.columns);
    return 1;
}

int TileGrid::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize TileGrid::sizeHint() const {
    // Before the first resize the width is 0, so the hint assumes at least 320 px.
    const int width = std::max(this->width(), 320);
    return {width, heightForWidth(width)};
}

QSize TileGrid::minimumSizeHint() const {
    return {0, heightForWidth(std::max(width(), 1))};
}

void TileGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool TileGrid::event(QEvent *event) {
    // A tile that changed its size asks again for its row's height.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

int TileGrid::arrange(int width, bool place) const {
    const int columns = columnsFor(width);
    // Example: width 1000, gap 12, three columns: (1000 − 24) / 3 = 325 px per tile.
    const int tileWidth = std::max(0, (width - (columns - 1) * gap_) / columns);
    int top = 0;
    for (int first = 0; first < tiles_.size(); first += columns) {
        const int last = std::min<int>(first + columns, tiles_.size());
        int rowHeight = 0;
        for (int i = first; i < last; ++i)
            rowHeight = std::max(rowHeight, tileHeight(tiles_[i], tileWidth));
        if (place)
            for (int i = first; i < last; ++i)
                tiles_[i]->setGeometry((i - first) * (tileWidth + gap_), top, tileWidth, rowHeight);
        top += rowHeight + gap_;
    }
    // Every row adds a trailing gap; the last one is taken off, and an empty grid is 0 high.
    return tiles_.isEmpty() ? 0 : top - gap_;
}

} // namespace vyn
