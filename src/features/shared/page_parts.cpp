/*
 * Provides the building blocks the screens share: a scroll page whose centred body can be swapped,
 * a flow layout that wraps items kept at their preferred size, a chevron that paints a rotated
 * icon, and small factories that return new themed widgets (buttons, text, icons, tiles, dividers,
 * message panels) for the caller to place. The factories only style and size what they create.
 * Colours given as QRgb pass through VynTheme::color before use.
 */
#include "features/shared/page_parts.h"

#include "widgets/vyn_icons.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QLabel>
#include <QPainter>

#include <QProgressBar>

#include <utility>

namespace vyn {

// The canvas row holds only two equal stretches until setBody puts the body between them. The
// horizontal bar is always off, so the body never scrolls sideways, and the transparent canvas and
// viewport let the window background show through.
ScrollPage::ScrollPage(int margin, int maximumWidth, QWidget *parent)
    : QScrollArea(parent)
    , maximumWidth_(maximumWidth) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    row_ = new QHBoxLayout(canvas);
    row_->setContentsMargins(margin, margin, margin, margin);
    row_->setSpacing(0);
    row_->addStretch(1);
    row_->addStretch(1);
    setWidget(canvas);
    viewport()->setAutoFillBackground(false);
}

void ScrollPage::setBody(QWidget *body) {
    // The old body leaves the row and is hidden at once, so it stops taking space and painting
    // before its deferred deletion.
    if (body_) {
        row_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = body;
    body_->setMaximumWidth(maximumWidth_);
    body_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Between the two stretches of the row: as wide as allowed, centred beyond that.
    row_->insertWidget(1, body_, 1000);
    // A child added to a canvas that is already visible stays hidden unless it is shown.
    body_->show();
}

FlowLayout::FlowLayout(int horizontalGap, int verticalGap, QWidget *parent)
    : QLayout(parent)
    , horizontalGap_(horizontalGap)
    , verticalGap_(verticalGap) {
    // No margins, so the first row starts at the very edge of the rectangle it is given.
    setContentsMargins(0, 0, 0, 0);
}

// Deleting a layout item does not delete the widget it wraps; the loop stops when takeAt(0)
// returns null on an empty list.
FlowLayout::~FlowLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) {
    items_.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const {
    // An index out of range gives null, which is how Qt and the destructor tell that the items are
    // exhausted.
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    // The base class records the rectangle first; arrange then sets the geometry of each item
    // inside it.
    arrange(rect, true);
}

QSize FlowLayout::minimumSize() const {
    // Items stand at their preferred size, so the widest of them is the narrowest the flow can be.
    QSize size;
    for (const QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize()).expandedTo(QSize(item->sizeHint().width(), 0));
    return size;
}

// Walks the items once, closing a row when the next one would overflow, and returns the height
// used. With `place` false it only measures, which is what heightForWidth relies on. Example:
// width 300, gap 10, items 100 wide: the second gives 210, the third would give 320 and so starts
// a second row.
int FlowLayout::arrange(const QRect &rect, bool place) const {
    int y = rect.y();
    int rowHeight = 0;
    int rowWidth = 0;
    QList<QLayoutItem *> row;
    const auto placeRow = [&] {
        if (!place)
            return;
        // With right alignment the row is shifted by the width it leaves free; the clamp at 0
        // keeps a row wider than the rectangle starting at its left edge.
        int x = rect.x() + (rowAlignment_ & Qt::AlignRight ? std::max(0, rect.width() - rowWidth) : 0);
        for (QLayoutItem *item : row) {
            const QSize hint = item->sizeHint();
            // Each item gets exactly its own hint, so shorter items in a row keep their height and
            // stand at the row's top.
            item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + horizontalGap_;
        }
    };
    for (QLayoutItem *item : items_) {
        const QSize hint = item->sizeHint();
        // Because a row that is still empty always takes the item, an item wider than the
        // rectangle still gets a row of its own instead of stalling the loop.
        if (!row.isEmpty() && rowWidth + horizontalGap_ + hint.width() > rect.width()) {
            placeRow();
            y += rowHeight + verticalGap_;
            row.clear();
            rowHeight = rowWidth = 0;
        }
        rowWidth += (row.isEmpty() ? 0 : horizontalGap_) + hint.width();
        row.append(item);
        rowHeight = std::max(rowHeight, hint.height());
    }
    placeRow();
    // Without items rowHeight stays 0 and y equals the top, so the height is 0.
    return y + rowHeight - rect.y();
}

VynText *clampedText(const QString &text, const QFont &font, const QColor &color, int lines) {
    auto *shown = new VynText(text, font);
    shown->setTextColor(color);
    shown->setMaximumLines(lines);
    // The tooltip carries the full text, so whatever the line limit cuts off can still be read.
    shown->setToolTip(plainToolTip(text));
    return shown;
}

TurningChevron::TurningChevron(int size, QRgb color, QWidget *parent)
    : QWidget(parent)
    , color_(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TurningChevron::setTurn(double turn) {
    turn_ = turn;
    // Only a repaint is needed, since the turn is applied when the chevron is painted.
    update();
}

void TurningChevron::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The icon is rotated about the widget's centre: the origin moves there, turns by 180 × turn
    // degrees (0.5 gives 90°), and the icon is drawn centred on it.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(180.0 * turn_);
    const double half = width() / 2.0;
    paintVynIcon(painter, QRectF(-half, -half, width(), height()), vynIcon(QStringLiteral("chevron_down")),
                 VynTheme::color(color_));
}

QPushButton *iconButton(const QString &text, const QString &iconName, VynButtonKind kind, int size,
                        const QColor &color) {
    auto *button = new QPushButton(text);
    VynTheme::setButtonKind(button, kind);
    if (!iconName.isEmpty()) {
        // The icon is rendered once into a pixmap at the button's device pixel ratio at creation
        // time.
        button->setIcon(QIcon(vynIconPixmap(vynIcon(iconName), size, color, button->devicePixelRatioF())));
        button->setIconSize(QSize(size, size));
    }
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *busyBar(int height) {
    auto *bar = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show its endless busy animation instead of a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    return bar;
}

void addGap(QBoxLayout *layout, int height) {
    layout->addSpacing(height);
}

VynText *plainText(const QString &text, double size, int weight, QRgb color) {
    auto *label = new VynText(text, VynTheme::font(size, weight));
    label->setTextColor(VynTheme::color(color));
    label->setWordWrap(true);
    return label;
}

QLabel *iconLabel(const QString &iconName, int size, QRgb color) {
    auto *label = new QLabel;
    label->setFixedSize(size, size);
    label->setPixmap(
        vynIconPixmap(vynIcon(iconName), size, VynTheme::color(color), label->devicePixelRatioF()));
    return label;
}

QWidget *iconTile(const QString &iconName, int size, int iconSize, QRgb color, QRgb fill) {
    auto *tile = new QLabel;
    tile->setFixedSize(size, size);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(
        vynIconPixmap(vynIcon(iconName), iconSize, VynTheme::color(color), tile->devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 8px;")
                            .arg(VynTheme::color(fill).name(QColor::HexArgb)));
    return tile;
}

QWidget *dividerLine() {
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints a style-sheet background only with this attribute set.
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(VynTheme::color(VynTheme::border).name()));
    return line;
}

QWidget *messagePanel(const QString &icon, QRgb color, const QString &title, const QString &text,
                      const MessageLook &look) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The icon is aligned to the top, so it stays beside the title when the text below wraps to
    // several lines; the text column takes the remaining width.
    row->addWidget(iconLabel(icon, look.iconSize, color), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(plainText(title, look.titleSize, 800, VynTheme::text));
    column->addWidget(plainText(text, 13, 500, VynTheme::secondaryText));
    row->addLayout(column, 1);
    VynPanelOptions options;
    // The border is the message colour at look.borderOpacity, 0.65 by default.
    options.borderColor = VynTheme::withOpacity(color, look.borderOpacity);
    options.padding = QMargins(16, 14, 16, 14);
    return new VynPanel(content, options);
}

} // namespace vyn
