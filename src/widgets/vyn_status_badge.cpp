/*
 * Draws a fixed-size rounded badge holding a leading dot or icon and a re-cased label, all tinted
 * from one colour. statusCase turns an all-capitals label into sentence case while keeping a set
 * of abbreviations in capitals, and setLabel stores both the raw label and that cased text.
 * sizeHint adds the padding, the lead mark, the gap and the text advance. shownScale compares the
 * widget's width with that hint, and paintEvent uses the factor to draw the whole badge smaller
 * when fitting is on. Setters that change the size call updateGeometry before update, so layouts
 * ask for the hint again.
 */
#include "widgets/vyn_status_badge.h"

#include "theme/vyn_theme.h"
#include "widgets/vyn_icons.h"

#include <QPainter>
#include <QRegularExpression>

namespace vyn {

namespace {

// Inner padding in pixels; sizeHint counts padX and padY once for each side.
constexpr int padX = 9;
constexpr int padY = 6;
constexpr int iconSize = 13;
constexpr int dotSize = 6;
constexpr int gap = 7;

// Set once in the constructor; sizeHint and paintEvent both measure with the widget's font(), so a
// later setFont changes the size and the drawing together.
QFont badgeFont() {
    return VynTheme::font(9, 900, 1.0);
}

} // namespace

// A text that upper-casing would change comes back untouched. Only all-capitals text is re-cased,
// for example "CPU HOT" becomes "cpu hot", then "Cpu hot", then "CPU hot".
QString statusCase(const QString &text) {
    if (text != text.toUpper())
        return text;
    QString result = text.toLower();
    if (!result.isEmpty()) {
        // When the first character is a surrogate pair, both code units are raised together so the
        // pair is not split; the isEmpty guard keeps front() off an empty string.
        const int head = result.front().isHighSurrogate() && result.size() > 1 ? 2 : 1;
        result = result.left(head).toUpper() + result.mid(head);
    }
    // Built once, on the first call. The look-arounds treat digits as word characters too, so "16
    // gb" becomes "16 GB" while "16gb" keeps its lower case.
    static const QList<std::pair<QRegularExpression, QString>> words = [] {
        QList<std::pair<QRegularExpression, QString>> list;
        for (const char *word : {"cpu", "gpu", "ram", "bios", "ddr", "fps", "pc", "pix", "gb", "tb"}) {
            // A whole word: no ASCII letter, digit or underscore on either side.
            const QRegularExpression pattern(QStringLiteral("(?<![A-Za-z0-9_])") + QLatin1String(word) +
                                                 QStringLiteral("(?![A-Za-z0-9_])"),
                                             QRegularExpression::CaseInsensitiveOption);
            list.append({pattern, QString::fromLatin1(word).toUpper()});
        }
        return list;
    }();
    for (const auto &[pattern, upper] : words)
        result.replace(pattern, upper);
    // A plain substring replace, not limited to whole words, applied after the abbreviations.
    result.replace(QStringLiteral("r$"), QStringLiteral("R$"));
    return result;
}

VynStatusBadge::VynStatusBadge(const QString &label, const QColor &color, const QIcon &icon, QWidget *parent)
    : QWidget(parent)
    , color_(color)
    , icon_(icon) {
    setFont(badgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Going through setLabel fills both label_ and text_, so text() is already cased once the
    // badge is constructed.
    setLabel(label);
}

void VynStatusBadge::setLabel(const QString &label) {
    label_ = label;
    text_ = statusCase(label);
    updateGeometry();
    update();
}

void VynStatusBadge::setColor(const QColor &color) {
    color_ = color;
    update();
}

void VynStatusBadge::setIcon(const QIcon &icon) {
    icon_ = icon;
    updateGeometry();
    update();
}

QSize VynStatusBadge::sizeHint() const {
    const QFontMetricsF fm(font());
    // The lead is the 13-px icon when one is set, else the 6-px dot. With no icon and a 40-px text
    // advance, the width is 9*2 + 6 + 7 + 40 = 71 px.
    const double lead = icon_.isNull() ? dotSize : iconSize;
    const double rowHeight = std::max<double>(lead, fm.height());
    const double width = padX * 2 + lead + gap + fm.horizontalAdvance(text_);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(rowHeight + padY * 2))};
}

void VynStatusBadge::setScaleDownToFit(bool scaleDown) {
    scaleDownToFit_ = scaleDown;
    updateGeometry();
    update();
}

double VynStatusBadge::shownScale() const {
    const QSize natural = sizeHint();
    // The factor stays 1 when fitting is off, the hint is empty, or the widget is at least as wide
    // as the hint. Otherwise it is width over hint width: 50 px against a 71-px hint gives about
    // 0.70.
    if (!scaleDownToFit_ || natural.width() <= 0 || width() >= natural.width())
        return 1.0;
    return std::max(0.0, double(width()) / natural.width());
}

QSize VynStatusBadge::minimumSizeHint() const {
    // With fitting on, the badge may shrink to zero width but keeps its full height, because
    // paintEvent scales the drawing instead of cutting it.
    return scaleDownToFit_ ? QSize(0, sizeHint().height()) : sizeHint();
}

void VynStatusBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = shownScale();
    QRectF box(rect());
    // Scaled badges are drawn in the hint's own coordinates. The translate centres the scaled
    // height, and x stays 0, so the badge sits at the left edge.
    if (scale < 1.0) {
        const QSizeF natural(sizeHint());
        painter.translate(0, (height() - natural.height() * scale) / 2.0);
        painter.scale(scale, scale);
        box = QRectF(QPointF(0, 0), natural);
    }
    painter.setPen(QPen(VynTheme::withOpacity(color_, 0.32), 1.0));
    painter.setBrush(VynTheme::withOpacity(color_, 0.08));
    // Inset by half a pixel so the 1-px pen falls on pixel centres and the border stays inside the
    // box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);

    // Taken from box, so in scaled mode this is the centre of the natural height, which the
    // painter transform then maps.
    const double centreY = box.height() / 2.0;
    double x = padX;
    if (icon_.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(x, centreY - dotSize / 2.0, dotSize, dotSize));
        x += dotSize;
    } else {
        paintVynIcon(painter, QRectF(x, centreY - iconSize / 2.0, iconSize, iconSize), icon_, color_);
        x += iconSize;
    }
    x += gap;
    const QFontMetricsF fm(font());
    painter.setFont(font());
    painter.setPen(color_);
    // Centres the font's line box on centreY: its top is at centreY minus half the height, and the
    // baseline sits one ascent below that.
    painter.drawText(QPointF(x, centreY - fm.height() / 2.0 + fm.ascent()), text_);
}

} // namespace vyn
