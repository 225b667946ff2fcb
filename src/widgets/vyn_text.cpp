/*
 * Lays out and paints a QLabel's text itself, always as plain text. layoutLines is where text
 * becomes lines: one per newline, cut to a single elided line, or word-wrapped through QTextLayout
 * with a break-anywhere fallback and a maximum-line ellipsis. sizeHint, heightForWidth, shownText
 * and paintEvent each call it with the width they care about. Every line takes linePitch pixels,
 * and overflow adds room above and below when the glyphs are taller than that line box. The colour
 * is resolved at paint time through inheritedTextColor.
 */
#include "widgets/vyn_text.h"

#include <QEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vyn {

VynText::VynText(const QString &text, QWidget *parent)
    : QLabel(parent) {
    // The format is set before the text, so the text is never checked for rich-text markup.
    setTextFormat(Qt::PlainText);
    setText(text);
}

VynText::VynText(const QString &text, const QFont &font, QWidget *parent)
    : VynText(text, parent) {
    setFont(font);
}

void VynText::setTextColor(const QColor &color) {
    QPalette p = palette();
    if (color.isValid()) {
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        setPalette(p);
    } else {
        // Drop the own colour so the parent's applies again.
        QPalette::ResolveMask mask = p.resolveMask();
        // Each resolve-mask bit sits at group * NColorRoles + role. Clearing the WindowText and
        // Text bits in every group marks those entries as not set, so they resolve from the parent
        // again.
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            for (const auto role : {QPalette::WindowText, QPalette::Text})
                mask &= ~(QPalette::ResolveMask(1) << (group * int(QPalette::NColorRoles) + int(role)));
        p.setResolveMask(mask);
        setPalette(p);
    }
    update();
}

QString plainToolTip(const QString &text) {
    // Escaping comes first, so the inserted <br> tags stay markup. The <qt> wrapper makes the
    // tooltip rich text, and its entities then decode back to the original characters.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

QColor inheritedTextColor(const QWidget *widget) {
    // Under an application style sheet a widget added to a container after the container's palette was
    // set does not inherit it, so the colour is looked up along the parents: the nearest widget that set
    // its text colour wins, else the application's.
    const auto group = widget->isEnabled() ? QPalette::Active : QPalette::Disabled;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QPalette &p = w->palette();
        // This uses the same bit indexing as setTextColor: a set WindowText bit means this
        // widget's palette set the colour itself.
        if (p.resolveMask() & (QPalette::ResolveMask(1)
                               << (int(group) * int(QPalette::NColorRoles) + int(QPalette::WindowText))))
            return p.color(group, QPalette::WindowText);
    }
    return widget->palette().color(group, QPalette::WindowText);
}

QColor VynText::textColor() const {
    return inheritedTextColor(this);
}

void VynText::setLineHeight(double factor) {
    // A negative factor clamps to 0, which falls back to the font's line spacing.
    lineHeight_ = std::max(0.0, factor);
    updateGeometry();
    update();
}

void VynText::setElided(bool elided) {
    elided_ = elided;
    // Eliding only happens in the non-wrapping branch of layoutLines, and setMaximumLines turns
    // wrapping back on, so the later of the two calls decides the wrapping.
    if (elided)
        setWordWrap(false);
    updateGeometry();
    update();
}

void VynText::setMaximumLines(int lines) {
    maximumLines_ = std::max(0, lines);
    if (maximumLines_ > 0)
        setWordWrap(true);
    updateGeometry();
    update();
}

void VynText::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

double VynText::linePitch() const {
    const QFontMetricsF fm(font());
    if (lineHeight_ > 0)
        return font().pixelSize() > 0 ? font().pixelSize() * lineHeight_ : fm.height() * lineHeight_;
    return fm.lineSpacing();
}

QList<VynText::Line> VynText::wrappedLines(const QString &source, const QFont &font, double width,
                                           QTextOption::WrapMode mode) {
    QList<Line> lines;
    QTextLayout layout(source, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    // Each line gets its width before its text range is read. Trailing spaces and separators are
    // chopped, so joined lines and ellipsis input carry no stray whitespace.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString piece = source.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator))
            piece.chop(1);
        lines.append({piece, line.naturalTextWidth()});
    }
    layout.endLayout();
    return lines;
}

QList<VynText::Line> VynText::layoutLines(double width) const {
    QList<Line> lines;
    QString source = text();
    // Newlines become line separators, so QTextLayout breaks there and the split below cuts at the
    // same places.
    source.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetricsF fm(font());
    if (!wordWrap()) {
        const QStringList parts = source.split(QChar::LineSeparator);
        for (const QString &part : parts) {
            QString shown = part;
            // A negative width means no limit, which sizeHint uses when not wrapping. An elided
            // text keeps only its first line.
            if (elided_ && width >= 0 && fm.horizontalAdvance(part) > width)
                shown = fm.elidedText(part, Qt::ElideRight, width);
            lines.append({shown, fm.horizontalAdvance(shown)});
            if (elided_)
                break;
        }
        return lines;
    }
    // Lines break between words; only a word wider than the line on its own is broken inside.
    const double lineWidth = std::max(1.0, width);
    for (const Line &line : wrappedLines(source, font(), lineWidth, QTextOption::WordWrap)) {
        // A wrapped line wider than the limit (0.5 px allows for rounding) holds one word too long
        // on its own, so it is laid out again breaking anywhere.
        if (line.width <= lineWidth + 0.5)
            lines.append(line);
        else
            lines.append(wrappedLines(line.text, font(), lineWidth, QTextOption::WrapAnywhere));
    }
    // Empty text still yields one line, so size hints give it one line's height.
    if (lines.isEmpty())
        lines.append({QString(), 0});
    if (maximumLines_ > 0 && lines.size() > maximumLines_) {
        // The last line shown carries the rest of the text, cut with an ellipsis.
        QStringList rest;
        // For example, with maximumLines 2 and lines A, B, C, D, the rest "B C D" is elided to the
        // width, giving A followed by the cut line.
        for (qsizetype i = maximumLines_ - 1; i < lines.size(); ++i)
            rest << lines[i].text;
        const QString last = fm.elidedText(rest.join(QLatin1Char(' ')), Qt::ElideRight, lineWidth);
        lines.resize(maximumLines_ - 1);
        lines.append({last, fm.horizontalAdvance(last)});
    }
    return lines;
}

VynText::Overflow VynText::overflow() const {
    // A line box smaller than the glyphs (accented capitals under a tight line height) would clip them:
    // the widget gives the glyphs the room they need above the first and below the last line.
    const QFontMetricsF fm(font());
    const double pitch = linePitch();
    // The baseline sits inside the line box with the leading split evenly. For pitch 14, ascent 12
    // and descent 4: baseline = (14-16)/2 + 12 = 11, top overflow = ceil(12-11) = 1, and bottom
    // overflow = ceil(4-3) = 1.
    const double baseline = (pitch - (fm.ascent() + fm.descent())) / 2.0 + fm.ascent();
    // The whole text is measured as one run; the extra pixel on each side is added to the ink
    // edges.
    const QRectF ink = text().isEmpty() ? QRectF() : fm.tightBoundingRect(text());
    const double above = std::max(fm.ascent(), -ink.top() + 1.0);
    const double below = std::max(fm.descent(), ink.bottom() + 1.0);
    return {std::max(0, static_cast<int>(std::ceil(above - baseline))),
            std::max(0, static_cast<int>(std::ceil(below - (pitch - baseline))))};
}

int VynText::naturalWidth() const {
    const QFontMetricsF fm(font());
    double widest = 0;
    QString source = text();
    source.replace(QLatin1Char('\n'), QChar::LineSeparator);
    for (const QString &part : source.split(QChar::LineSeparator))
        widest = std::max(widest, fm.horizontalAdvance(part));
    return static_cast<int>(std::ceil(widest));
}

QSize VynText::sizeHint() const {
    const QMargins m = contentsMargins();
    int w = naturalWidth();
    // When wrapping under a maximum width, the hint narrows to the inner maximum, and lines are
    // counted at that width.
    if (wordWrap() && maximumWidth() < QWIDGETSIZE_MAX)
        w = std::min(w, maximumWidth() - m.left() - m.right());
    const int lineCount = static_cast<int>(layoutLines(wordWrap() ? w : -1).size());
    const int h = static_cast<int>(std::ceil(linePitch() * lineCount)) + overflow().total();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

QSize VynText::minimumSizeHint() const {
    // Wrapped or elided text can shrink to just its margins in width, but always keeps room for
    // one line.
    if (elided_ || wordWrap()) {
        const QMargins m = contentsMargins();
        return {m.left() + m.right(),
                static_cast<int>(std::ceil(linePitch())) + overflow().total() + m.top() + m.bottom()};
    }
    return sizeHint();
}

bool VynText::hasHeightForWidth() const {
    return wordWrap();
}

int VynText::heightForWidth(int width) const {
    // Layouts ask with the width they offer, which may exceed the widest the text is allowed.
    width = std::min(width, maximumWidth());
    const QMargins m = contentsMargins();
    const double inner = width - m.left() - m.right();
    // Lines are counted at the inner width, so the result matches what paintEvent draws at that
    // size.
    const auto count = layoutLines(wordWrap() ? inner : -1).size();
    return static_cast<int>(std::ceil(linePitch() * static_cast<double>(count))) + overflow().total() +
           m.top() + m.bottom();
}

int VynText::widestWordWidth() const {
    const QFontMetricsF fm(font());
    double widest = 0;
    // Words are split on any run of whitespace; newlines count too.
    for (const QString &word : text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    const QMargins m = contentsMargins();
    return static_cast<int>(std::ceil(widest)) + m.left() + m.right();
}

QString VynText::shownText() const {
    const QRect r = contentsRect();
    QStringList parts;
    // The width is chosen the same way as in paintEvent, so the result matches the painted lines.
    for (const Line &line : layoutLines(wordWrap() || elided_ ? r.width() : -1))
        parts << line.text;
    return parts.join(QLatin1Char('\n'));
}

void VynText::paintEvent(QPaintEvent *) {
    if (opacity_ <= 0.0 || text().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity_);
    painter.setFont(font());
    painter.setPen(textColor());
    const QRect r = contentsRect();
    const QFontMetricsF fm(font());
    const double pitch = linePitch();
    const QList<Line> lines = layoutLines(wordWrap() || elided_ ? r.width() : -1);
    const Overflow extra = overflow();
    // The block height, overflow included, drives the vertical alignment. The max(0, ...) keeps
    // text taller than the rect top-aligned instead of moving it up.
    const double total = pitch * static_cast<double>(lines.size()) + extra.total();
    double top = r.top() + extra.top;
    // Turns leading and trailing alignment into left and right for the layout direction.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (align & Qt::AlignVCenter)
        top += std::max(0.0, (r.height() - total) / 2.0);
    else if (align & Qt::AlignBottom)
        top += std::max(0.0, r.height() - total);
    // The glyphs sit in the middle of each line box, as the leading is split evenly.
    const double baselineOffset = (pitch - (fm.ascent() + fm.descent())) / 2.0 + fm.ascent();
    for (const Line &line : lines) {
        double x = r.left();
        if (align & Qt::AlignHCenter)
            x += (r.width() - line.width) / 2.0;
        else if (align & Qt::AlignRight)
            x += r.width() - line.width;
        painter.drawText(QPointF(x, top + baselineOffset), line.text);
        top += pitch;
    }
}

void VynText::changeEvent(QEvent *event) {
    // Every hint depends on font metrics, so a font change refreshes the geometry before the base
    // class handles the event.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QLabel::changeEvent(event);
}

} // namespace vyn
