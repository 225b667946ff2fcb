#pragma once

#include <QList>
#include <QWidget>

namespace vyn {

// From which available width a grid shows how many columns; the widest rule that fits applies.
struct TileColumns {
    int fromWidth = 0;
    int columns = 1;
};

// Tiles of one width in rows that fill the available width: width = (available − (columns − 1) × gap) /
// columns, `gap` between tiles in both directions, the columns chosen by the width rules; a row is as high as
// its highest tile.
class TileGrid : public QWidget {
    Q_OBJECT

public:
    TileGrid(QList<TileColumns> rules, int gap, QWidget *parent = nullptr);

    // The grid takes the tile.
    void addTile(QWidget *tile);
    QList<QWidget *> tiles() const { return tiles_; }

    int columnsFor(int width) const;
    int columns() const { return columnsFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int arrange(int width, bool place) const;

    QList<TileColumns> rules_;
    int gap_;
    QList<QWidget *> tiles_;
};

} // namespace vyn
