/*
 * Exercises the widget kit through Qt events and gtest: panels, page intro, labels, text cutting,
 * metrics, animated numbers, backdrop, brand outline, icons, tool tips, switch and progress block.
 * The helpers at the top send synthetic enter and leave events and build tap-enabled panel options
 * with no animation, so shownLook reports the target look as soon as an event is handled. Most
 * tests build a widget, resize and show it, drive it with QTest mouse or key events, then compare
 * its reported state or grabbed pixels with VynTheme constants. Tests that keep a nonzero duration
 * poll with QTest::qWaitFor and a two or five second limit instead.
 */
#include "widgets/vyn_kit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSvgRenderer>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

// Delivers a QEnterEvent at local (5, 5) straight to the widget, with the scene and global
// positions both mapped to global, so hover state changes without moving the real cursor.
void enter(QWidget *w) {
    QEnterEvent event(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(w, &event);
}

// A bare Leave event is enough to clear hover, because no position is needed.
void leave(QWidget *w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

// A zero animationDuration makes shownLook jump to the target look at once, so checks placed right
// after an event see the final colours.
VynPanelOptions tapOptions(std::function<void()> onTap) {
    VynPanelOptions options;
    options.onTap = std::move(onTap);
    options.animationDuration = 0ms;
    return options;
}

} // namespace

// A panel with neither onTap nor hoverable set takes enter and press events without changing its
// hover or press flags or its fill, and WA_SetCursor stays false because no cursor was set on it.
TEST(VynPanel, PlainPanelIgnoresThePointer) {
    VynPanelOptions options;
    options.animationDuration = 0ms;
    VynPanel panel(new QLabel(QStringLiteral("x")), options);
    panel.resize(200, 100);
    panel.show();
    const QColor before = panel.shownLook().fill;
    enter(&panel);
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(panel.isHovered());
    EXPECT_FALSE(panel.isPressed());
    EXPECT_EQ(panel.shownLook().fill, before);
    EXPECT_EQ(panel.shownLook().fill.rgba(), VynTheme::panel);
    EXPECT_FALSE(panel.testAttribute(Qt::WA_SetCursor));
}

// With an onTap callback the panel shows a pointing-hand cursor, turns activeSurface on hover and
// counts one tap when press and release both land inside it, even at different points, (10, 10)
// and then (20, 20).
TEST(VynPanel, TapPanelHoversPressesAndTaps) {
    int taps = 0;
    VynPanel panel(nullptr, tapOptions([&] { ++taps; }));
    panel.resize(200, 100);
    panel.show();
    EXPECT_EQ(panel.cursor().shape(), Qt::PointingHandCursor);
    enter(&panel);
    EXPECT_TRUE(panel.isHovered());
    EXPECT_EQ(panel.shownLook().fill.rgba(), VynTheme::activeSurface);
    // Hovered border: lerp(border, strong border, 0.7).
    EXPECT_EQ(panel.shownLook().border, VynTheme::lerp(VynTheme::color(VynTheme::border),
                                                       VynTheme::color(VynTheme::strongBorder), 0.7));
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(panel.isPressed());
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(panel.isPressed());
    EXPECT_EQ(taps, 1);
    // Leaving returns the fill to the resting panel colour, so hover is not latched by the earlier
    // tap.
    leave(&panel);
    EXPECT_FALSE(panel.isHovered());
    EXPECT_EQ(panel.shownLook().fill.rgba(), VynTheme::panel);
}

// Pressing alone, with no enter event, already shows activeSurface; releasing at (400, 400),
// outside the 200 by 100 panel, clears the press without calling onTap.
TEST(VynPanel, ReleaseOutsideCancelsTheTap) {
    int taps = 0;
    VynPanel panel(nullptr, tapOptions([&] { ++taps; }));
    panel.resize(200, 100);
    panel.show();
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(panel.isPressed());
    EXPECT_EQ(panel.shownLook().fill.rgba(), VynTheme::activeSurface);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_FALSE(panel.isPressed());
    EXPECT_EQ(taps, 0);
}

// The rows are applied in order and the loop never sends a leave, so the third row adds a press on
// top of the hover left by the second. Pressing raises accentStrength from 0.095 to 0.12, while
// border alpha, shadow alpha and blur keep their hover values.
TEST(VynPanel, AccentLooksPerState) {
    VynPanelOptions options;
    options.accent = VynTheme::color(VynTheme::success);
    options.hoverable = true;
    options.animationDuration = 0ms;
    VynPanel panel(nullptr, options);
    panel.resize(200, 100);
    panel.show();
    struct Row {
        bool hover, press;
        double strength, borderAlpha, shadowAlpha, blur;
    };
    const Row rows[] = {{false, false, 0.055, 0.30, 0.04, 8},
                        {true, false, 0.095, 0.48, 0.10, 16},
                        {true, true, 0.12, 0.48, 0.10, 16}};
    for (const Row &row : rows) {
        if (row.hover)
            enter(&panel);
        if (row.press)
            QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
        const auto look = panel.shownLook();
        // Strength and blur are compared exactly, but alphas only within 0.005 because QColor
        // stores alpha as an integer.
        EXPECT_DOUBLE_EQ(look.accentStrength, row.strength);
        EXPECT_NEAR(look.border.alphaF(), row.borderAlpha, 0.005);
        EXPECT_NEAR(look.shadowColor.alphaF(), row.shadowAlpha, 0.005);
        EXPECT_DOUBLE_EQ(look.shadowBlur, row.blur);
    }
}

// animationDuration is left at its default here, so the enter event starts a transition. The first
// check proves that the look has not jumped, and qWaitFor spins the event loop for up to 2000 ms
// until the fill arrives.
TEST(VynPanel, LookChangesAnimate) {
    VynPanelOptions options;
    options.hoverable = true;
    VynPanel panel(nullptr, options);
    panel.resize(200, 100);
    panel.show();
    enter(&panel);
    // The change starts from the old look and reaches the new one within 180 ms.
    EXPECT_NE(panel.shownLook().fill.rgba(), VynTheme::activeSurface);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return panel.shownLook().fill.rgba() == VynTheme::activeSurface; }, 2000));
}

// Widths 649 and 650 fall on either side of the compact threshold. When compact, the title is 25
// px and the trailing widget drops below the title, starting at x = 20. When wide, the title is 32
// px, the trailing widget sits to its right, and the title sits flush with its parent's left edge.
TEST(VynPageIntro, CompactBelow650) {
    struct Row {
        int width;
        bool compact;
        int titlePx;
    };
    for (const Row row : {Row{649, true, 25}, Row{650, false, 32}}) {
        auto *trailing = new QLabel(QStringLiteral("trailing"));
        VynPageIntro intro(QStringLiteral("Painel"), QStringLiteral("Título"), QStringLiteral("Descrição"),
                           trailing);
        intro.resize(row.width, 300);
        intro.show();
        // Processing events lets the layout apply the resize and the compact switch before any
        // geometry is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(intro.isCompact(), row.compact) << row.width;
        EXPECT_EQ(intro.titleLabel()->font().pixelSize(), row.titlePx);
        const QRect title = intro.titleLabel()->geometry();
        // Both points are mapped into the intro's coordinates, because the title and the trailing
        // widget may sit under different nested parents.
        const QPoint trailingTop = trailing->mapTo(&intro, QPoint(0, 0));
        const QPoint titleTop = intro.titleLabel()->mapTo(&intro, QPoint(0, 0));
        if (row.compact) {
            EXPECT_GT(trailingTop.y(), titleTop.y() + title.height()) << "trailing under the text";
            EXPECT_EQ(trailingTop.x(), 20);
        } else {
            EXPECT_GT(trailingTop.x(), titleTop.x() + 32) << "trailing beside the text";
            EXPECT_EQ(titleTop.x() - intro.titleLabel()->parentWidget()->x(), 0);
        }
    }
}

// Markup in the title and description is shown literally because both labels use Qt::PlainText.
// The eyebrow is upper-cased including the non-ASCII "ã", and the description is capped at 760 px
// wide.
TEST(VynPageIntro, TextsArePlainAndEyebrowUpperCased) {
    VynPageIntro intro(QStringLiteral("visão geral"), QStringLiteral("<b>x</b>"),
                       QStringLiteral("<img src=x>"));
    EXPECT_EQ(intro.eyebrowLabel()->text(), QStringLiteral("VISÃO GERAL"));
    EXPECT_EQ(intro.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(intro.descriptionLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(intro.descriptionLabel()->maximumWidth(), 760);
}

// Upper-casing covers accented letters (ó, é, á), and the default colour is mutedText unless a
// colour is passed, as the accent label shows.
TEST(VynLabel, UpperCasesFullUnicodeInTheMutedColour) {
    VynLabel label(QStringLiteral("memória é rápida"));
    EXPECT_EQ(label.text(), QStringLiteral("MEMÓRIA É RÁPIDA"));
    EXPECT_EQ(label.textColor().rgba(), VynTheme::mutedText);
    EXPECT_EQ(label.font().pixelSize(), 10);
    EXPECT_EQ(label.font().weight(), QFont::Black);
    VynLabel coloured(QStringLiteral("x"), VynTheme::color(VynTheme::accent));
    EXPECT_EQ(coloured.textColor().rgba(), VynTheme::accent);
}

// At 60 px wide the long string is cut to end in U+2026. With wrapping on, a 10 px font and a line
// height of 1.45, one unbroken line at width 10000 takes ceil(14.5) = 15 px, and a narrow width
// wraps into more lines and so more height.
TEST(VynText, CutsWithAnEllipsisAndUsesTheLineHeight) {
    VynText text(QStringLiteral("Processador  ·  GPU  ·  Memória  ·  Armazenamento"), VynTheme::font(10));
    text.setElided(true);
    text.resize(60, 20);
    EXPECT_TRUE(text.shownText().endsWith(QChar(0x2026)));
    text.setLineHeight(1.45);
    text.setElided(false);
    text.setWordWrap(true);
    EXPECT_EQ(text.heightForWidth(10000), static_cast<int>(std::ceil(10 * 1.45)));
    EXPECT_GT(text.heightForWidth(60), text.heightForWidth(10000));
}

// A line limit wraps the text on at most that many lines, the last one carrying an ellipsis when the text
// goes on, and the height asked for a width is that of the lines shown.
TEST(VynText, ALineLimitCutsTheLastLineWithAnEllipsis) {
    const QString sentence = QStringLiteral("Diagnóstico de Sistema ASUS com teste de memória, disco e bateria do fabricante");
    struct Case {
        QString text;
        int limit;
        int width;
        int shownLines;
        bool cut;
    };
    // Each case gives the text, the line limit, the width, the expected number of shown lines (-1
    // means as many as the unlimited wrap) and whether the last line must end in an ellipsis. A
    // width of 0 is replaced below.
    const QList<Case> cases = {
        {sentence, 2, 120, 2, true},
        {sentence, 0, 120, -1, false}, // every line
        {sentence, 2, 2000, 1, false},
        {QStringLiteral("Intel Core i7 tudo"), 2, 0, 2, false}, // two lines exactly: as wide as "Intel Core"
        {QString(60, QLatin1Char('W')), 2, 120, 2, true},        // one word broken inside
        {sentence, 1, 120, 1, true},
    };
    for (Case c : cases) {
        // The width is that of "Intel Core" rounded up plus one pixel, so that text wraps onto
        // exactly two lines, as the case's note says.
        if (c.width == 0)
            c.width = static_cast<int>(std::ceil(QFontMetricsF(VynTheme::font(10)).horizontalAdvance(QStringLiteral("Intel Core")))) + 1;
        VynText limited(c.text, VynTheme::font(10));
        limited.setLineHeight(1.45);
        // Only the unlimited case turns wrapping on by hand; the check after setMaximumLines shows
        // that a nonzero limit turns it on by itself.
        if (c.limit == 0)
            limited.setWordWrap(true);
        limited.setMaximumLines(c.limit);
        EXPECT_TRUE(limited.wordWrap()); // a limit wraps
        limited.resize(c.width, limited.heightForWidth(c.width));
        // The reference widget wraps the same text in the same font and width with no limit,
        // giving the full line list to compare against.
        VynText whole(c.text, VynTheme::font(10));
        whole.setLineHeight(1.45);
        whole.setWordWrap(true);
        whole.resize(c.width, whole.heightForWidth(c.width));
        const QStringList shown = limited.shownText().split(QLatin1Char('\n'));
        const QStringList all = whole.shownText().split(QLatin1Char('\n'));
        const int expected = c.shownLines < 0 ? int(all.size()) : c.shownLines;
        EXPECT_EQ(shown.size(), expected) << c.text.toStdString() << " at " << c.width;
        EXPECT_EQ(shown.last().endsWith(QChar(0x2026)), c.cut) << shown.last().toStdString();
        // The first shown line must equal the unlimited wrap's first line, except when a single
        // line is cut, because then the ellipsis replaces its tail.
        EXPECT_EQ(shown.first(), c.cut && expected == 1 ? shown.first() : all.first());
        // Height counts only the shown lines: for two lines, ceil(10 * 1.45 * 2) = 29.
        EXPECT_EQ(limited.heightForWidth(c.width), static_cast<int>(std::ceil(10 * 1.45 * expected))) << c.text.toStdString();
        const QFontMetricsF metrics(limited.font());
        // No shown line, ellipsis included, may be wider than the widget, with half a pixel
        // allowed for rounding.
        for (const QString &line : shown)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width + 0.5) << line.toStdString();
    }
}

// Setting the value that is already shown starts no transition. A new value starts one at once:
// value() already returns the new text, leavingText holds the old one, and leavingText is cleared
// once the 200 ms switch ends.
TEST(VynMetric, SameValueShowsNoTransitionNewValueAnimates) {
    VynMetric metric(vynIcon(QStringLiteral("memory_rounded")), QStringLiteral("Memória"),
                     QStringLiteral("16 GB"), QStringLiteral("DDR4"), VynTheme::color(VynTheme::accent),
                     nullptr, 200ms);
    EXPECT_TRUE(metric.isInteractive());
    metric.setValue(QStringLiteral("16 GB"));
    EXPECT_FALSE(metric.valueView()->isSwitching());
    metric.setValue(QStringLiteral("32 GB"));
    EXPECT_TRUE(metric.valueView()->isSwitching());
    EXPECT_EQ(metric.valueView()->leavingText(), QStringLiteral("16 GB"));
    EXPECT_EQ(metric.value(), QStringLiteral("32 GB"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !metric.valueView()->isSwitching(); }, 2000));
    EXPECT_TRUE(metric.valueView()->leavingText().isEmpty());
}

// The builder receives the previous widget, null on the first call, and the current animated
// value, and it reuses one label. The first count starts at 0. Once the count passes 50,
// setValue(40) redirects it mid-way.
TEST(VynAnimatedNumber, CountsFromZeroThenFromTheShownValue) {
    QList<double> seen;
    VynAnimatedNumber number(
        100.0,
        [&](QWidget *previous, double current) -> QWidget * {
            seen << current;
            // The first call creates the label; later calls only update its text and return the
            // same widget.
            auto *label = previous ? static_cast<QLabel *>(previous) : new QLabel;
            label->setText(QString::number(std::lround(current)));
            return label;
        },
        300ms);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_DOUBLE_EQ(seen.front(), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return number.currentValue() > 50; }, 5000));
    // Records the value on screen at the moment of redirection, which becomes the upper bound of
    // the next count.
    const double shown = number.currentValue();
    seen.clear();
    number.setValue(40.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !number.isAnimating(); }, 5000));
    ASSERT_FALSE(seen.isEmpty());
    // The next count runs from the value that was shown down to 40, never back through 0.
    for (double v : seen) {
        // The 1e-9 tolerance absorbs floating error in the interpolated values.
        EXPECT_GE(v, 40.0 - 1e-9);
        EXPECT_LE(v, shown + 1e-9);
    }
    EXPECT_DOUBLE_EQ(number.currentValue(), 40.0);
    EXPECT_EQ(static_cast<QLabel *>(number.view())->text(), QStringLiteral("40"));
}

// With a zero duration the target value is current right after construction, yet the builder still
// runs at least twice.
TEST(VynAnimatedNumber, ZeroDurationShowsTheValueAtOnce) {
    int builds = 0;
    VynAnimatedNumber number(
        10.0,
        [&](QWidget *previous, double) -> QWidget * {
            ++builds;
            return previous ? previous : new QWidget;
        },
        0ms);
    EXPECT_DOUBLE_EQ(number.currentValue(), 10.0);
    EXPECT_GE(builds, 2);
}

// enabled is true for the wrapped widget and for the scope itself but false for an unrelated
// label, and the wrapped widget's WindowText becomes VynTheme::text.
TEST(VynWarmTextScope, EnabledOnlyBelowAScope) {
    auto *inner = new QLabel(QStringLiteral("x"));
    VynWarmTextScope scope(inner);
    QLabel outside;
    EXPECT_TRUE(VynWarmTextScope::enabled(inner));
    EXPECT_TRUE(VynWarmTextScope::enabled(&scope));
    EXPECT_FALSE(VynWarmTextScope::enabled(&outside));
    EXPECT_EQ(inner->palette().color(QPalette::WindowText).rgba(), VynTheme::text);
}

// The backdrop lets mouse events through. Two grabs at one size build the cache once, and a new
// size rebuilds it. The pixel check compares rgb only, ignoring alpha.
TEST(VynWorkspaceBackdrop, IgnoresThePointerAndCachesPerSize) {
    VynWorkspaceBackdrop backdrop;
    EXPECT_TRUE(backdrop.testAttribute(Qt::WA_TransparentForMouseEvents));
    backdrop.resize(400, 300);
    backdrop.grab();
    backdrop.grab();
    EXPECT_EQ(backdrop.cacheBuilds(), 1);
    backdrop.resize(500, 300);
    const QImage image = backdrop.grab().toImage();
    EXPECT_EQ(backdrop.cacheBuilds(), 2);
    // Top-left starts at the background colour.
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor::fromRgba(0xFF090B0E).rgb());
}

// For a 200 by 100 outline, points 2 px inside the top-left, top-right and bottom-right corners
// fall outside, while (1, 99) at the square bottom-left falls inside. The fill polygon has
// vertices where the cuts meet the edges: the top edge runs from x = 24 to 184, the right edge
// starts at y = 16 and the bottom edge ends at x = 176.
TEST(VynBrandModule, OutlineCutsThreeCorners) {
    const QPainterPath path = VynBrandModule::outline(QSizeF(200, 100));
    EXPECT_FALSE(path.contains(QPointF(2, 2)));    // top-left cut
    EXPECT_FALSE(path.contains(QPointF(198, 2)));  // top-right cut
    EXPECT_FALSE(path.contains(QPointF(198, 98))); // bottom-right cut
    EXPECT_TRUE(path.contains(QPointF(1, 99)));    // bottom-left square
    EXPECT_TRUE(path.contains(QPointF(100, 50)));
    const QPolygonF polygon = path.toFillPolygon();
    EXPECT_TRUE(polygon.contains(QPointF(24, 0)));
    EXPECT_TRUE(polygon.contains(QPointF(184, 0)));
    EXPECT_TRUE(polygon.contains(QPointF(200, 16)));
    EXPECT_TRUE(polygon.contains(QPointF(176, 100)));
}

// The logo and each listed icon load from Qt resources, and an unknown name gives a null icon
// instead of failing. In the 24 px tinted lock, pixel (12, 20) takes the tint colour exactly.
TEST(VynAssets, LogoAndIconsComeFromTheResources) {
    const QImage logo(QStringLiteral(":/assets/identity/vyn_core.png"));
    EXPECT_FALSE(logo.isNull());
    for (const char *name :
         {"lock_rounded", "check", "close_rounded", "sync_problem_rounded", "settings_outlined",
          "refresh_rounded", "download_rounded", "open_in_new_rounded", "info_rounded", "memory_rounded"})
        EXPECT_FALSE(vynIcon(QString::fromLatin1(name)).isNull()) << name;
    EXPECT_TRUE(vynIcon(QStringLiteral("no_such_icon")).isNull());
    const QPixmap tinted = vynIconPixmap(vynIcon(QStringLiteral("lock_rounded")), 24, QColor(Qt::red));
    const QImage image = tinted.toImage();
    EXPECT_EQ(image.pixelColor(12, 20).rgb(), QColor(Qt::red).rgb());
}

// The reference icon is built by rendering each SVG with antialiasing at 16, 24, 32, 48 and 64 px.
// For sizes between, on and past those five, vynIcon must give identical tinted pixmaps, actual
// sizes and available sizes.
TEST(VynAssets, IconsRenderedWhenFirstDrawnGiveThePixmapsOfTheirFiveRenderedSizes) {
    // The sizes the program draws icons at, between, on and past the five rendered ones.
    const int sizes[] = {13, 16, 17, 19, 24, 30, 40, 64, 80};
    for (const char *name : {"lock_rounded", "memory_rounded", "space_dashboard_outlined"}) {
        const QString path = QStringLiteral(":/assets/icons/%1.svg").arg(QString::fromLatin1(name));
        QSvgRenderer renderer(path);
        ASSERT_TRUE(renderer.isValid()) << name;
        QIcon rendered;
        for (const int side : {16, 24, 32, 48, 64}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, side, side));
            painter.end();
            rendered.addPixmap(pixmap);
        }
        const QIcon icon = vynIcon(QString::fromLatin1(name));
        for (const int size : sizes) {
            EXPECT_EQ(vynIconPixmap(icon, size, QColor(0xF0, 0xB5, 0x64)).toImage(),
                      vynIconPixmap(rendered, size, QColor(0xF0, 0xB5, 0x64)).toImage())
                << name << " at " << size;
            EXPECT_EQ(icon.actualSize(QSize(size, size)), rendered.actualSize(QSize(size, size))) << name;
        }
        EXPECT_EQ(icon.availableSizes(), rendered.availableSizes()) << name;
    }
    // Rendering what is left changes nothing of what was drawn already.
    const QImage before = vynIconPixmap(vynIcon(QStringLiteral("lock_rounded")), 19, Qt::white).toImage();
    // Rendering the remaining icons must leave the earlier 19 px lock pixmap pixel for pixel the
    // same.
    renderVynIcons();
    EXPECT_EQ(vynIconPixmap(vynIcon(QStringLiteral("lock_rounded")), 19, Qt::white).toImage(), before);
}

// Each tip counts as rich text, yet rendering it as HTML gives back the input exactly, so tags,
// entities and the newline show literally and no img tag survives.
TEST(PlainToolTip, ShowsOutsideTextAsItStands) {
    for (const QString &text :
         {QStringLiteral("<img src=file:///etc/passwd>"), QStringLiteral("AT&T &amp; co"),
          QStringLiteral("linha 1\nlinha 2"), QStringLiteral("NVIDIA GeForce RTX 3060")}) {
        const QString tip = plainToolTip(text);
        EXPECT_TRUE(Qt::mightBeRichText(tip));
        QTextDocument document;
        document.setHtml(tip);
        EXPECT_EQ(document.toPlainText(), text) << text.toStdString();
        EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
    }
}

// Off, the track is raisedSurface and the thumb mutedText; one click turns the switch on, and then
// the track becomes accent and the thumb background. Pixel (36, 16) of the grabbed image, on the
// right side, shows the thumb colour.
TEST(VynSwitch, ColoursFollowTheState) {
    VynSwitch toggle;
    toggle.resize(toggle.sizeHint());
    toggle.show();
    EXPECT_EQ(toggle.trackColor().rgba(), VynTheme::raisedSurface);
    EXPECT_EQ(toggle.thumbColor().rgba(), VynTheme::mutedText);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.trackColor().rgba(), VynTheme::accent);
    EXPECT_EQ(toggle.thumbColor().rgba(), VynTheme::background);
    const QImage image = toggle.grab().toImage();
    // The thumb sits at the right end when on.
    EXPECT_EQ(image.pixelColor(36, 16).rgb(), QColor::fromRgba(VynTheme::background).rgb());
}

// The line under the bar: the percent, the stage, and the screen's mark on an estimated value only.
TEST(VynProgressBlock, TheLineMarksAnEstimatedValueAsTheScreenAsks) {
    // The estimate mark appears only when the look asks for one and the value is estimated.
    // Without an estimate, the line is the same whatever mark is set.
    const struct {
        VynEstimateMark mark;
        bool estimated;
        const char *line;
    } rows[] = {
        {VynEstimateMark::none, true, "42% · Verificando"},
        {VynEstimateMark::afterPercent, true, "42% estimado · Verificando"},
        {VynEstimateMark::afterPercent, false, "42% · Verificando"},
        {VynEstimateMark::afterStage, true, "42% · Verificando (estimado)"},
        {VynEstimateMark::afterStage, false, "42% · Verificando"},
    };
    for (const auto &row : rows) {
        // The name given to the block becomes the bar's object name, and the text child is found
        // under that name with "-text" appended.
        VynProgressBlock block(QStringLiteral("scan-progress"), VynProgressLook{5, VynTheme::mutedText, row.mark});
        block.setProgress(42, QStringLiteral("Verificando"), row.estimated);
        EXPECT_EQ(block.findChild<QProgressBar *>(QStringLiteral("scan-progress"))->value(), 42);
        EXPECT_EQ(block.findChild<VynText *>(QStringLiteral("scan-progress-text"))->text(),
                  QString::fromUtf8(row.line));
    }
}
