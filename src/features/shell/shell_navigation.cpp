/*
 * Builds the shell's two navigation bars from the destination list. The sidebar stacks the logo,
 * the grouped items, a settings item and the Lua engine chip; it switches between expanded and
 * compact widths, and between full and dense spacing when its height is short. The bottom bar
 * lines up fixed-size items in a row that scrolls sideways. Items are custom-painted buttons: a
 * click calls the select callback with the destination index, and the shell marks the choice back
 * through setSelectedIndex. The chip follows the hardware inventory's changed signal.
 */
#include "features/shell/shell_navigation.h"

#include "controllers/hardware_inventory_controller.h"
#include "theme/vyn_theme.h"
#include "widgets/asset_pictures.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <utility>

namespace vyn {

namespace {

QColor role(QRgb argb) {
    return VynTheme::color(argb);
}

// A horizontal or vertical 1-px line in the border colour.
void paintBorderLine(QPainter &painter, const QLineF &line) {
    painter.setPen(QPen(role(VynTheme::border), 1));
    painter.drawLine(line);
}

// The fill of the navigation bars.
void paintBarSurface(QWidget *widget, QPainter &painter) {
    painter.fillRect(widget->rect(), role(VynTheme::barSurface));
}

// A 1-px line with insets, drawn across a small spacer widget.
class DividerLine : public QWidget {
public:
    DividerLine(Qt::Orientation orientation, int inset, QWidget *parent = nullptr)
        : QWidget(parent)
        , orientation_(orientation)
        , inset_(inset) {
        // Horizontal: 1 px high and filled entirely. Vertical: a 12-px-wide spacer with the line
        // drawn down its middle.
        if (orientation_ == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(12);
        // Clicks fall through to whatever lies beneath the divider.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        if (orientation_ == Qt::Horizontal) {
            painter.fillRect(rect(), role(VynTheme::border));
        } else {
            // With the 12-px width the line stands at x = 6.0, shortened by the inset at both
            // ends.
            const double x = width() / 2.0;
            paintBorderLine(painter, QLineF(x, inset_, x, height() - inset_));
        }
    }

private:
    Qt::Orientation orientation_;
    int inset_;
};

} // namespace

// Navigation item.

ShellNavItem::ShellNavItem(const QString &label, const QString &iconName, QWidget *parent)
    : QAbstractButton(parent)
    , icon_(vynIcon(iconName))
    , animation_(new QVariantAnimation(this)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed by density; setDense changes it later.
    setFixedHeight(rowHeight(false));
    animation_->setDuration(static_cast<int>(colourAnimation.count()));
    // The animation drives selection_ from 0 to 1; paintEvent uses it as the blend factor for the
    // fill, the border and the icon and label colours.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        selection_ = value.toDouble();
        update();
    });
    // Items start expanded, so no tooltip is set until the sidebar turns compact.
    setExpanded(true);
}

void ShellNavItem::setSelected(bool selected) {
    // The same value again is ignored, so reselecting an item does not restart its fade.
    if (selected_ == selected)
        return;
    selected_ = selected;
    animation_->stop();
    if (isVisible()) {
        // The fade starts from the current selection_, so a reversal in the middle of a fade
        // carries on from where it stood.
        animation_->setStartValue(selection_);
        animation_->setEndValue(selected ? 1.0 : 0.0);
        animation_->start();
    } else {
        // A hidden item takes the end value at once, without animating.
        selection_ = selected ? 1.0 : 0.0;
    }
    // The description is all that tells assistive tools which item is current.
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

void ShellNavItem::setExpanded(bool expanded) {
    expanded_ = expanded;
    // The label is drawn only when expanded, so the tooltip carries it only in compact mode.
    setToolTip(expanded ? QString() : text());
    update();
}

void ShellNavItem::setDense(bool dense) {
    if (dense_ == dense)
        return;
    dense_ = dense;
    setFixedHeight(rowHeight(dense));
    update();
}

QSize ShellNavItem::sizeHint() const {
    // 206 px expanded and 54 px compact, the same widths the other sidebar parts report.
    return {expanded_ ? 206 : 54, rowHeight(dense_)};
}

void ShellNavItem::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The surface is inset by 10 px (12 compact) at the sides and by 3 px (2 dense) above and
    // below.
    const int side = expanded_ ? 10 : 12;
    const int gap = dense_ ? 2 : 3;
    const QRectF surface = QRectF(rect()).adjusted(side, gap, -side, -gap);

    // The selected look fades in and out; a press shows a faint ripple-like fill.
    QColor fill = VynTheme::withOpacity(VynTheme::activeSurface, selection_);
    QColor border = VynTheme::withOpacity(VynTheme::strongBorder, selection_);
    // While pressed and not fully selected, the fill runs from a 10% accent tint at selection 0
    // toward the selection fill; at 1.0 a press shows no change.
    if (isDown() && selection_ < 1.0)
        fill = VynTheme::lerp(VynTheme::withOpacity(VynTheme::lightAccent, 0.10), fill, selection_);
    // At selection 0 the border's alpha is 0, so no outline is stroked at all.
    painter.setPen(border.alpha() > 0 ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    // The half-pixel inset puts the 1-px border on pixel centres, so it stays sharp.
    painter.drawRoundedRect(surface.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);

    const QColor accent = role(VynTheme::lightAccent);
    const QColor iconColour = VynTheme::lerp(role(VynTheme::mutedText), accent, selection_);
    const QColor labelColour = VynTheme::lerp(role(VynTheme::secondaryText), accent, selection_);
    // Compact shows only the 19-px icon centred on the surface; the label is left to the tooltip.
    if (!expanded_) {
        paintVynIcon(painter, QRectF(surface.center().x() - 9.5, surface.center().y() - 9.5, 19, 19), icon_,
                     iconColour);
        return;
    }
    // Expanded row: 12 px, the 19-px icon, 12 px, then the label up to 8 px short of the right
    // edge.
    double x = surface.left() + 12;
    paintVynIcon(painter, QRectF(x, surface.center().y() - 9.5, 19, 19), icon_, iconColour);
    x += 19 + 12;
    double right = surface.right() - 8;
    // A selected item also gets a 3-px accent bar on the right, with 8 px between it and the text.
    if (selected_) {
        right -= 3;
        painter.setPen(Qt::NoPen);
        painter.setBrush(role(VynTheme::accent));
        painter.drawRoundedRect(QRectF(right, surface.center().y() - 8.5, 3, 17), 1.5, 1.5);
        right -= 8;
    }
    const QFont font = VynTheme::font(12, selected_ ? 800 : 600);
    painter.setFont(font);
    painter.setPen(labelColour);
    // The text box is clamped at 0 width so a very narrow item cannot give elidedText a negative
    // width.
    const QRectF textBox(x, surface.top(), std::max(0.0, right - x), surface.height());
    const QString shown =
        painter.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width()));
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

// Group label.

ShellNavGroupLabel::ShellNavGroupLabel(const QString &label, QWidget *parent)
    : QWidget(parent)
    , label_(label) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setExpanded(true);
}

void ShellNavGroupLabel::setExpanded(bool expanded) {
    expanded_ = expanded;
    setToolTip(expanded ? QString() : label_);
    applyHeight();
}

void ShellNavGroupLabel::setDense(bool dense) {
    dense_ = dense;
    applyHeight();
}

int ShellNavGroupLabel::heightFor(bool expanded, bool dense) {
    // Expanded: the caption with 8 px under it (4 px when dense); compact: a divider with 5 px above and
    // below (4 px when dense).
    if (expanded)
        return 16 + (dense ? 4 : 8);
    // The compact heights are 9 dense and 11 full; the expanded ones are 20 and 24.
    return dense ? 9 : 11;
}

void ShellNavGroupLabel::applyHeight() {
    setFixedHeight(heightFor(expanded_, dense_));
    update();
}

QSize ShellNavGroupLabel::sizeHint() const {
    return {expanded_ ? 206 : 54, heightFor(expanded_, dense_)};
}

void ShellNavGroupLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!expanded_) {
        // Compact: a 1-px border line, vertically centred and kept 18 px from each side.
        painter.fillRect(QRect(18, (height() - 1) / 2, std::max(0, width() - 36), 1), role(VynTheme::border));
        return;
    }
    painter.setFont(VynTheme::font(10, 900, 1.35));
    painter.setPen(role(VynTheme::mutedText));
    const QRect box(18, 0, std::max(0, width() - 36), 16);
    // The caption is uppercased and cut with an ellipsis to the box left between the 18-px insets.
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(label_.toUpper(), Qt::ElideRight, box.width()));
}

// Logo.

ShellLogo::ShellLogo(QWidget *parent)
    : QWidget(parent) {
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShellLogo::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The image is asked for only the first time the logo is shown; the callback stores it and
    // repaints.
    if (pictureRequested_)
        return;
    pictureRequested_ = true;
    AssetPictures::instance().request(QStringLiteral(":/assets/identity/vyn_core.png"), this,
                                      [this](const QImage &picture) {
                                          picture_ = QPixmap::fromImage(picture);
                                          update();
                                      });
}

void ShellLogo::setExpanded(bool expanded) {
    expanded_ = expanded;
    updateGeometry();
    update();
}

QSize ShellLogo::sizeHint() const {
    // 190 px wide expanded for the box and name, 40 compact for the box alone.
    return {expanded_ ? 190 : 40, 40};
}

void ShellLogo::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Compact centres the 40-px box; expanded keeps it at the left, ahead of the text.
    const double left = expanded_ ? 0 : (width() - 40) / 2.0;
    const QRectF box(left, 0, 40, 40);

    // A soft shadow of the background colour around the box.
    for (int ring = 6; ring >= 1; --ring) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(VynTheme::withOpacity(VynTheme::background, 0.45 / 6.0));
        painter.drawRoundedRect(box.adjusted(-ring, -ring + 2, ring, ring + 2), 7 + ring, 7 + ring);
    }
    painter.setBrush(role(VynTheme::background));
    painter.setPen(QPen(role(VynTheme::strongBorder), 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    // Until the picture arrives, only the bordered background box is drawn.
    if (!picture_.isNull()) {
        const QRectF inner = box.adjusted(2, 2, -2, -2);
        QPainterPath clip;
        clip.addRoundedRect(inner, 5, 5);
        painter.save();
        painter.setClipPath(clip);
        // Scaled to cover the inner box.
        const QSizeF scaled = QSizeF(picture_.size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawPixmap(QRectF(inner.center().x() - scaled.width() / 2,
                                  inner.center().y() - scaled.height() / 2, scaled.width(), scaled.height()),
                           picture_, QRectF(picture_.rect()));
        painter.restore();
    }
    if (!expanded_)
        return;
    // The name and the tag line start 11 px right of the box, on lines at y 2 and y 22.
    const double x = box.right() + 11;
    const int textWidth = std::max(0, static_cast<int>(width() - x));
    painter.setPen(role(VynTheme::text));
    painter.setFont(VynTheme::font(15, 900));
    painter.drawText(QRectF(x, 2, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(QStringLiteral("VYN CORE"), Qt::ElideRight, textWidth));
    painter.setPen(role(VynTheme::mutedText));
    painter.setFont(VynTheme::font(7, 900, 0.85));
    painter.drawText(
        QRectF(x, 22, textWidth, 12), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(QStringLiteral("PC UTILITY · BETA"), Qt::ElideRight, textWidth));
}

// Script-engine chip.

namespace {

// The memory icon of the chip, in the status colour.
class ChipIcon : public QWidget {
public:
    explicit ChipIcon(QWidget *parent = nullptr)
        : QWidget(parent)
        , icon_(vynIcon(QStringLiteral("memory_rounded"))) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The widget is fixed to the icon's size, so the chip row resizes along with the icon.
    void setLook(int size, const QColor &colour) {
        size_ = size;
        colour_ = colour;
        setFixedSize(size, size);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        paintVynIcon(painter, QRectF(0, 0, size_, size_), icon_, colour_);
    }

private:
    QIcon icon_;
    int size_ = 16;
    QColor colour_;
};

} // namespace

ShellEngineChip::ShellEngineChip(HardwareInventoryController &inventory, QWidget *parent)
    : QWidget(parent)
    , inventory_(inventory) {
    setObjectName(QStringLiteral("lua-engine-chip"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    iconBox_ = new ChipIcon;
    text_ = new VynText({}, VynTheme::font(8, 900, 0.8));
    text_->setLineHeight(1.4);
    row->addWidget(iconBox_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    VynPanelOptions options;
    options.padding = QMargins(11, 11, 11, 11);
    options.color = role(VynTheme::background);
    options.borderColor = role(VynTheme::border);
    panel_ = new VynPanel(content, options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
    // Every change in the inventory rewrites the status; the refresh call below shows the state at
    // construction.
    connect(&inventory_, &HardwareInventoryController::changed, this, &ShellEngineChip::refresh);
    refresh();
}

QString ShellEngineChip::statusFor(const HardwareInventoryController &inventory) {
    // A finished analysis wins over an error: score 87 reads "ATIVO · SCORE 87".
    if (inventory.luaAnalysis())
        return QStringLiteral("ATIVO · SCORE ") + QString::number(inventory.luaAnalysis()->score);
    if (inventory.luaError())
        return QStringLiteral("FALHA AO CARREGAR");
    return QStringLiteral("AGUARDANDO ANÁLISE");
}

void ShellEngineChip::setExpanded(bool expanded) {
    expanded_ = expanded;
    refresh();
}

void ShellEngineChip::refresh() {
    status_ = statusFor(inventory_);
    if (inventory_.luaAnalysis())
        colour_ = role(VynTheme::success);
    else if (inventory_.luaError())
        colour_ = role(VynTheme::error);
    else
        colour_ = role(VynTheme::mutedText);
    // iconBox_ is the ChipIcon made in the constructor, which this cast relies on; the icon is 16
    // px expanded and 17 compact.
    static_cast<ChipIcon *>(iconBox_)->setLook(expanded_ ? 16 : 17, colour_);
    text_->setText(QStringLiteral("MOTOR LUA\n") + status_);
    text_->setTextColor(colour_);
    // Compact hides the text, leaving the icon alone in the panel.
    text_->setVisible(expanded_);
    if (auto *row = qobject_cast<QHBoxLayout *>(panel_->child()->layout()))
        row->setAlignment(iconBox_, expanded_ ? Qt::AlignVCenter | Qt::AlignLeft : Qt::AlignCenter);
    // Outside text is escaped in the tooltip; the status is the program's own.
    setToolTip(expanded_ ? QString() : QString(QStringLiteral("Motor Lua: ") + status_).toHtmlEscaped());
}

// Sidebar.

ShellSidebar::ShellSidebar(const QList<ShellDestination> &destinations,
                           HardwareInventoryController &inventory, std::function<void(int)> onSelect,
                           std::function<void()> onSettings, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("shell-sidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 1, 0); // the right border
    column->setSpacing(0);

    logoBox_ = new QWidget;
    auto *logoLayout = new QHBoxLayout(logoBox_);
    logo_ = new ShellLogo;
    logoLayout->addWidget(logo_);
    column->addWidget(logoBox_);
    column->addWidget(new DividerLine(Qt::Horizontal, 0));

    list_ = new QWidget;
    auto *listLayout = new QVBoxLayout(list_);
    listLayout->setContentsMargins(0, 14, 0, 8);
    listLayout->setSpacing(0);
    // Each group adds its caption, then its items in list order; the index captured by the click
    // lambda is the destination number.
    auto addGroup = [&](ShellDestinationGroup group) {
        auto *caption = new ShellNavGroupLabel(shellDestinationGroupLabel(group));
        groupLabels_.append(caption);
        listLayout->addWidget(caption);
        for (int index = 0; index < destinations.size(); ++index) {
            if (destinations[index].group != group)
                continue;
            auto *item = new ShellNavItem(destinations[index].label, destinations[index].icon);
            item->setObjectName(QStringLiteral("shell-nav-%1").arg(index));
            connect(item, &QAbstractButton::clicked, this, [onSelect, index] { onSelect(index); });
            // items_ is indexed by destination number, padded with null up to the index so an item
            // can be stored at its number while groups are filled one after the other; since every
            // destination is in one of the two groups, each slot ends up filled.
            while (items_.size() <= index)
                items_.append(nullptr);
            items_[index] = item;
            listLayout->addWidget(item);
        }
    };
    addGroup(ShellDestinationGroup::tools);
    // The spacer is kept so setDense can resize the gap between the groups.
    groupGap_ = new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
    listLayout->addSpacerItem(groupGap_);
    addGroup(ShellDestinationGroup::technician);
    // The stretch keeps the items at the top when the list is taller than they need.
    listLayout->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setWidget(list_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    settings_ = new ShellNavItem(QStringLiteral("Configurações"), QStringLiteral("settings_outlined"));
    settings_->setObjectName(QStringLiteral("shell-settings"));
    connect(settings_, &QAbstractButton::clicked, this, [onSettings] { onSettings(); });
    column->addWidget(settings_);

    chipBox_ = new QWidget;
    auto *chipLayout = new QVBoxLayout(chipBox_);
    chipLayout->setContentsMargins(14, 14, 14, 14);
    chip_ = new ShellEngineChip(inventory);
    chipLayout->addWidget(chip_);
    column->addWidget(chipBox_);
    // Run last, once every child exists, so widths, tooltips and spacing are all set from one
    // state.
    setExpanded(true);
}

namespace {

// The spacing of the side navigation, full or tight.
struct SidebarSpacing {
    int logoTop;
    int logoBottom;
    int listTop;
    int listBottom;
    int groupGap;
};

SidebarSpacing sidebarSpacing(bool dense) {
    // Dense: logo 12/12, list 8/4, group gap 6; full: 18/20, 14/8, 10.
    if (dense)
        return {12, 12, 8, 4, 6};
    return {18, 20, 14, 8, 10};
}

} // namespace

// Adds up the height of every part at a given density. For example, the logo part at full spacing
// is 18 + 40 + 20 = 78 px, and the caption count and item count multiply their own row heights.
int ShellSidebar::neededHeight(bool dense) const {
    const SidebarSpacing spacing = sidebarSpacing(dense);
    const int logo = spacing.logoTop + logo_->sizeHint().height() + spacing.logoBottom;
    const int list = spacing.listTop + static_cast<int>(groupLabels_.size()) *
                                           ShellNavGroupLabel::heightFor(expanded_, dense) +
                     spacing.groupGap + static_cast<int>(items_.size()) * ShellNavItem::rowHeight(dense) +
                     spacing.listBottom;
    // The logo, the divider, the list, the settings item and the engine chip.
    return logo + 1 + list + ShellNavItem::rowHeight(dense) + chipBox_->sizeHint().height();
}

void ShellSidebar::setDense(bool dense) {
    dense_ = dense;
    const SidebarSpacing spacing = sidebarSpacing(dense);
    // The logo box's left margin is 18 px expanded and 20 px compact.
    logoBox_->layout()->setContentsMargins(expanded_ ? 18 : 20, spacing.logoTop, 18, spacing.logoBottom);
    auto *listLayout = static_cast<QVBoxLayout *>(list_->layout());
    listLayout->setContentsMargins(0, spacing.listTop, 0, spacing.listBottom);
    groupGap_->changeSize(0, spacing.groupGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A spacer's new size is used only after its layout is invalidated.
    listLayout->invalidate();
    for (ShellNavItem *item : std::as_const(items_))
        item->setDense(dense);
    for (ShellNavGroupLabel *caption : std::as_const(groupLabels_))
        caption->setDense(dense);
    settings_->setDense(dense);
}

void ShellSidebar::fitToHeight() {
    // The full spacing is kept while it fits; the list scrolls only when the tight one does not fit either.
    setDense(height() < neededHeight(false));
}

void ShellSidebar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Every resize checks the fit again, so dense spacing follows the window height.
    fitToHeight();
}

void ShellSidebar::setExpanded(bool expanded) {
    expanded_ = expanded;
    setFixedWidth(expanded ? expandedWidth : compactWidth);
    logo_->setExpanded(expanded);
    for (ShellNavItem *item : std::as_const(items_))
        item->setExpanded(expanded);
    for (ShellNavGroupLabel *caption : std::as_const(groupLabels_))
        caption->setExpanded(expanded);
    settings_->setExpanded(expanded);
    chip_->setExpanded(expanded);
    // The fit is checked again because captions have different heights in expanded and compact
    // modes.
    fitToHeight();
}

void ShellSidebar::setSelectedIndex(int index) {
    // Every item is updated, so an index outside the list leaves no item selected.
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setSelected(i == index);
}

void ShellSidebar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintBarSurface(this, painter);
    // The right border is drawn in the 1-px margin the column leaves free.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), role(VynTheme::border));
}

// Bottom navigation.

ShellBottomNavItem::ShellBottomNavItem(const QString &label, const QString &iconName, QWidget *parent)
    : QAbstractButton(parent)
    , icon_(vynIcon(iconName)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // One pixel less than the bar, whose top pixel is the border line.
    setFixedSize(76, ShellBottomNav::barHeight - 1);
}

void ShellBottomNavItem::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize ShellBottomNavItem::sizeHint() const {
    return {76, ShellBottomNav::barHeight - 1};
}

void ShellBottomNavItem::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = role(selected_ ? VynTheme::lightAccent : VynTheme::mutedText);
    if (isDown())
        painter.fillRect(rect(), VynTheme::withOpacity(VynTheme::lightAccent, 0.08));
    const QFont font = VynTheme::font(8, 800);
    const QFontMetrics metrics(font);
    // The 19-px icon, a 3-px gap and one line of text form a block centred vertically; the text
    // starts 22 px below the block's top.
    const double block = 19 + 3 + metrics.height();
    const double top = (height() - block) / 2.0;
    paintVynIcon(painter, QRectF(width() / 2.0 - 9.5, top, 19, 19), icon_, colour);
    painter.setFont(font);
    painter.setPen(colour);
    const QRectF textBox(4, top + 22, width() - 8, metrics.height());
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width())));
}

ShellBottomNav::ShellBottomNav(const QList<ShellDestination> &destinations, std::function<void(int)> onSelect,
                               QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("shell-bottom-nav"));
    setFixedHeight(barHeight);
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    for (int index = 0; index < destinations.size(); ++index) {
        // A vertical divider goes in wherever the group changes from the previous destination;
        // dividers_ counts them.
        if (index > 0 && destinations[index].group != destinations[index - 1].group) {
            rowLayout->addWidget(new DividerLine(Qt::Vertical, 10));
            ++dividers_;
        }
        auto *item = new ShellBottomNavItem(destinations[index].label, destinations[index].icon);
        item->setObjectName(QStringLiteral("shell-bottom-nav-%1").arg(index));
        connect(item, &QAbstractButton::clicked, this, [onSelect, index] { onSelect(index); });
        items_.append(item);
        rowLayout->addWidget(item);
    }
    // The stretch keeps the items at the left when the bar is wider than they are.
    rowLayout->addStretch(1);
    row->setAutoFillBackground(false);

    scroll_ = new QScrollArea(this);
    scroll_->setWidget(row);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // Without a scroll bar in the 64-px row, the wheel scrolls sideways.
    scroll_->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0); // the top border
    layout->addWidget(scroll_);
}

void ShellBottomNav::setSelectedIndex(int index) {
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setSelected(i == index);
    // With zero margins the row scrolls only as far as needed to show the selected item; an index
    // outside the list scrolls nothing.
    if (index >= 0 && index < items_.size())
        scroll_->ensureWidgetVisible(items_[index], 0, 0);
}

bool ShellBottomNav::eventFilter(QObject *watched, QEvent *event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // A sideways delta (as from a touchpad) wins, otherwise the vertical one is used; half of
        // it becomes pixels, so a 120-unit notch moves 60 px, and turning the wheel down scrolls
        // to the right.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar *bar = scroll_->horizontalScrollBar();
        bar->setValue(bar->value() - step / 2);
        // The event is consumed, so the scroll area does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShellBottomNav::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintBarSurface(this, painter);
    // The top border fills the 1-px margin the layout leaves above the scroll area.
    painter.fillRect(QRect(0, 0, width(), 1), role(VynTheme::border));
}

} // namespace vyn
