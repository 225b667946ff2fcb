#pragma once

#include "theme/vyn_theme.h"
#include "widgets/responsive_row.h"

#include <QBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QLabel;

namespace vyn {

class VynText;

// A vertically scrolling page: a margin around a centred column of at most `maximumWidth` pixels whose
// body the screen replaces whenever it rebuilds.
class ScrollPage : public QScrollArea {
    Q_OBJECT

public:
    ScrollPage(int margin, int maximumWidth, QWidget *parent = nullptr);

    // Puts `body` in the column; the previous body is deleted once control returns to the event loop, so a
    // rebuild may start from one of its own controls.
    void setBody(QWidget *body);
    QWidget *body() const { return body_; }

private:
    QHBoxLayout *row_;
    QWidget *body_ = nullptr;
    int maximumWidth_;
};

// A layout that places its items in rows, left to right, starting a new row when the next item does not fit.
// Each row stands at the start of the width, or at its end with Qt::AlignRight.
class FlowLayout : public QLayout {
public:
    FlowLayout(int horizontalGap, int verticalGap, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void setRowAlignment(Qt::Alignment alignment) { rowAlignment_ = alignment; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;

private:
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> items_;
    int horizontalGap_;
    int verticalGap_;
    Qt::Alignment rowAlignment_ = Qt::AlignLeft;
};

// Outside text on at most `lines` lines, the last one cut with an ellipsis; the whole text as its tooltip.
VynText *clampedText(const QString &text, const QFont &font, const QColor &color, int lines);

// The chevron of an unfolding panel, `size` pixels in `color` (the secondary text colour by default), turned
// by `turn` half turns (0 points down, 1 up). It lets the pointer through to the panel beneath.
class TurningChevron : public QWidget {
public:
    explicit TurningChevron(int size, QRgb color = VynTheme::secondaryText, QWidget *parent = nullptr);
    void setTurn(double turn);
    double turn() const { return turn_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb color_;
    double turn_ = 0;
};

// A button of the theme's `kind` with a `size`-pixel icon in `color` (none when `iconName` is empty).
QPushButton *iconButton(const QString &text, const QString &iconName, VynButtonKind kind, int size,
                        const QColor &color);

// The thin busy bar shown while work runs: `height` pixels, no end point.
QWidget *busyBar(int height);

// Word-wrapped plain text of `size` pixels, `weight` (100..900) and `color`.
VynText *plainText(const QString &text, double size, int weight, QRgb color);
// An icon of `size` pixels in `color`.
QLabel *iconLabel(const QString &iconName, int size, QRgb color);
// A `size`-pixel rounded square filled with `fill` and an `iconSize` icon in `color` in its middle.
QWidget *iconTile(const QString &iconName, int size, int iconSize, QRgb color, QRgb fill);
// A 1-px line in the border colour.
QWidget *dividerLine();

// How a message panel looks: the icon's and the title's sizes, and the opacity of its coloured border.
struct MessageLook {
    int iconSize = 20;
    double titleSize = 14;
    double borderOpacity = 0.65;
};

// A message: the icon in `color` beside the bold title over the text in the secondary colour, in a panel
// bordered in `color`. Outside text is shown as plain text.
QWidget *messagePanel(const QString &icon, QRgb color, const QString &title, const QString &text,
                      const MessageLook &look = {});

// A fixed gap in a vertical column.
void addGap(QBoxLayout *layout, int height);

} // namespace vyn
