/*
 * Builds the dark theme's palette, style sheet and fonts from the colour constants and installs
 * them for the whole application. The style sheet is a template whose @name placeholders are
 * replaced by colours written as hex or rgba text, while the palette carries the text colours the
 * sheet leaves unset. dark() assembles a VynTheme value and nothing changes on screen until
 * apply() installs the Fusion style, palette, font and sheet. setButtonKind re-polishes a button
 * after changing the property the sheet selects on.
 */
#include "theme/vyn_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// For 0xFF090B0E this yields "#ff090b0e", with the opacity byte first.
QString hex(QRgb argb) {
    // #AARRGGBB is what the style sheet reads.
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// Opacity goes through withOpacity, so it is clamped to 0..1; text at 0.12 becomes "rgba(231, 233,
// 236, 0.120)", with alpha always written with three decimals.
QString rgba(QRgb argb, double opacity) {
    const QColor c = VynTheme::withOpacity(argb, opacity);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

// Returns the template with every placeholder in the table below substituted; a placeholder used
// in the template but absent from the table would reach Qt as literal text.
QString buildStyleSheet() {
    // Text colours of plain widgets and labels come from the palette; only the controls styled here
    // fully set their own. Filled buttons are as high as outlined ones with their border (42 + 2 px), so
    // buttons side by side in one row have one height.
    QString sheet = QStringLiteral(R"(
QPushButton {
    background-color: @accent;
    color: @background;
    border: none;
    border-radius: 8px;
    min-height: 44px;
    padding: 0px 20px;
    font-weight: 500;
}
QPushButton:hover { background-color: @lightAccent; }
QPushButton:pressed { background-color: @warmAccent; }
QPushButton:disabled { background-color: @disabledFill; color: @mutedText; }
QPushButton[vynKind="outlined"] {
    background-color: transparent;
    color: @text;
    border: 1px solid @strongBorder;
    min-width: 44px;
    min-height: 42px;
    padding: 0px 18px;
    font-weight: 700;
}
QPushButton[vynKind="outlined"]:hover { background-color: @hoverText; }
QPushButton[vynKind="outlined"]:pressed { background-color: @pressedText; }
QPushButton[vynKind="outlined"]:disabled { color: @mutedText; border-color: @border; }
QPushButton[vynKind="text"] {
    background-color: transparent;
    color: @lightAccent;
    min-height: 32px;
    padding: 0px 12px;
    font-weight: 700;
}
QPushButton[vynKind="text"]:hover { background-color: @hoverAccent; }
QPushButton[vynKind="text"]:pressed { background-color: @pressedAccent; }
QPushButton[vynKind="text"]:disabled { background-color: transparent; color: @mutedText; }
QPushButton[vynKind="chip"] {
    background-color: @strongBorder;
    color: @secondaryText;
    border: 1px solid @border;
    min-height: 28px;
    padding: 0px 10px;
}
QPushButton[vynKind="chip"]:checked { background-color: @chipSelected; }
QPushButton[vynKind="chip"]:hover { border-color: @strongBorder; }
QToolButton, QPushButton[vynKind="icon"] {
    background-color: transparent;
    color: @secondaryText;
    border: none;
    border-radius: 8px;
    padding: 6px;
    min-height: 0px;
}
QToolButton:hover, QPushButton[vynKind="icon"]:hover { background-color: @hoverText; }
QToolButton:pressed, QPushButton[vynKind="icon"]:pressed { background-color: @pressedText; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
    background-color: @barSurface;
    color: @text;
    border: 1px solid @border;
    border-radius: 8px;
    padding: 10px 12px;
    selection-background-color: @accent;
    selection-color: @background;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QComboBox:focus { border-color: @accent; }
QComboBox QAbstractItemView {
    background-color: @raisedSurface;
    color: @text;
    border: 1px solid @strongBorder;
    selection-background-color: @chipSelected;
}
QToolTip {
    background-color: @raisedSurface;
    color: @text;
    border: 1px solid @strongBorder;
    border-radius: 8px;
    padding: 6px 8px;
    font-size: 12px;
}
QMenu {
    background-color: @raisedSurface;
    color: @text;
    border: 1px solid @strongBorder;
}
QMenu::item:selected { background-color: @chipSelected; }
QCheckBox::indicator {
    width: 16px;
    height: 16px;
    border: 1px solid @strongBorder;
    border-radius: 3px;
    background-color: @raisedSurface;
}
QCheckBox::indicator:checked {
    background-color: @accent;
    image: url(:/assets/icons/check.svg);
}
QProgressBar {
    background-color: @raisedSurface;
    border: none;
    border-radius: 2px;
    max-height: 4px;
    color: transparent;
}
QProgressBar::chunk { background-color: @accent; border-radius: 2px; }
QSlider::groove:horizontal { height: 4px; background: @raisedSurface; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @accent; border-radius: 2px; }
QSlider::handle:horizontal {
    background: @lightAccent;
    width: 18px;
    height: 18px;
    margin: -7px 0px;
    border-radius: 9px;
}
QSlider::handle:horizontal:hover { border: 6px solid @overlayAccent; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: @border; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }
QScrollBar::handle:vertical { background: @strongBorder; border-radius: 4px; min-height: 32px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }
QScrollBar::handle:horizontal { background: @strongBorder; border-radius: 4px; min-width: 32px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)");
    // Substitution is plain text replacement, so no placeholder may be the start of a longer one
    // replaced later; none of these names is a prefix of another (for example, @accent is not the
    // start of @lightAccent or @overlayAccent).
    const std::pair<const char *, QString> values[] = {
        {"@disabledFill", rgba(VynTheme::text, 0.12)},
        {"@hoverText", rgba(VynTheme::text, 0.08)},
        {"@pressedText", rgba(VynTheme::text, 0.12)},
        {"@hoverAccent", rgba(VynTheme::lightAccent, 0.08)},
        {"@pressedAccent", rgba(VynTheme::lightAccent, 0.12)},
        {"@chipSelected", rgba(VynTheme::accent, 0.12)},
        {"@overlayAccent", rgba(VynTheme::accent, 0.12)},
        {"@lightAccent", hex(VynTheme::lightAccent)},
        {"@warmAccent", hex(VynTheme::warmAccent)},
        {"@strongBorder", hex(VynTheme::strongBorder)},
        {"@raisedSurface", hex(VynTheme::raisedSurface)},
        {"@barSurface", hex(VynTheme::barSurface)},
        {"@background", hex(VynTheme::background)},
        {"@secondaryText", hex(VynTheme::secondaryText)},
        {"@mutedText", hex(VynTheme::mutedText)},
        {"@border", hex(VynTheme::border)},
        {"@accent", hex(VynTheme::accent)},
        {"@text", hex(VynTheme::text)},
    };
    for (const auto &[name, value] : values)
        sheet.replace(QLatin1String(name), value);
    return sheet;
}

// Each role gets one colour in every colour group. Afterwards only the disabled group's three text
// roles are overridden, so disabled labels, fields and buttons dim to mutedText while every other
// role looks the same whether enabled or not.
QPalette buildPalette() {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, QRgb argb) {
        p.setColor(role, VynTheme::color(argb));
    };
    set(QPalette::Window, VynTheme::background);
    set(QPalette::WindowText, VynTheme::text);
    set(QPalette::Base, VynTheme::barSurface);
    set(QPalette::AlternateBase, VynTheme::panel);
    set(QPalette::Text, VynTheme::text);
    set(QPalette::PlaceholderText, VynTheme::mutedText);
    set(QPalette::Button, VynTheme::panel);
    set(QPalette::ButtonText, VynTheme::text);
    set(QPalette::BrightText, VynTheme::error);
    set(QPalette::ToolTipBase, VynTheme::raisedSurface);
    set(QPalette::ToolTipText, VynTheme::text);
    set(QPalette::Highlight, VynTheme::accent);
    set(QPalette::HighlightedText, VynTheme::background);
    set(QPalette::Link, VynTheme::lightAccent);
    set(QPalette::LinkVisited, VynTheme::accent);
    set(QPalette::Light, VynTheme::strongBorder);
    set(QPalette::Midlight, VynTheme::strongBorder);
    set(QPalette::Mid, VynTheme::border);
    set(QPalette::Dark, VynTheme::border);
    set(QPalette::Shadow, VynTheme::background);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, VynTheme::color(VynTheme::mutedText));
    return p;
}

} // namespace

// Converts the packed ARGB value and defers to the QColor overload, so both overloads clamp the
// same way.
QColor VynTheme::withOpacity(QRgb argb, double opacity) {
    return withOpacity(QColor::fromRgba(argb), opacity);
}

QColor VynTheme::withOpacity(const QColor &color, double opacity) {
    QColor c = color;
    // Opacity outside 0..1 is clamped, so 1.5 gives full opacity and -0.2 gives full transparency;
    // red, green and blue are left as they were.
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

QColor VynTheme::lerp(const QColor &a, const QColor &b, double t) {
    // Each channel is rounded to the nearest integer and clamped to 0..255, so t outside 0..1
    // extrapolates but still yields a valid colour; x = 0, y = 255, t = 0.5 gives lround(127.5) =
    // 128.
    const auto mix = [t](int x, int y) {
        return std::clamp(static_cast<int>(std::lround(x + (y - x) * t)), 0, 255);
    };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

QStringList VynTheme::fontFamilies() {
    // Computed on the first call only and reused afterwards. The order of the list is the order in
    // which Qt tries the families, and the contains checks keep a family from appearing twice when
    // the system font is already one of the others.
    static const QStringList families = [] {
        QStringList list{QStringLiteral("Segoe UI")};
        const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        if (!system.isEmpty() && !list.contains(system))
            list << system;
        if (!list.contains(QStringLiteral("DejaVu Sans")))
            list << QStringLiteral("DejaVu Sans");
        return list;
    }();
    return families;
}

// Each branch takes its threshold and everything above it, so 650 maps to DemiBold and 950 to
// Black, while anything below 200, including zero and negatives, maps to Thin.
QFont::Weight VynTheme::weight(int weight) {
    if (weight >= 900)
        return QFont::Black;
    if (weight >= 800)
        return QFont::ExtraBold;
    if (weight >= 700)
        return QFont::Bold;
    if (weight >= 600)
        return QFont::DemiBold;
    if (weight >= 500)
        return QFont::Medium;
    if (weight >= 400)
        return QFont::Normal;
    if (weight >= 300)
        return QFont::Light;
    if (weight >= 200)
        return QFont::ExtraLight;
    return QFont::Thin;
}

QFont VynTheme::font(double pixelSize, int weight, double letterSpacing) {
    QFont f;
    f.setFamilies(fontFamilies());
    f.setStyleHint(QFont::SansSerif);
    // The size is rounded and never below one pixel, because Qt does not accept a non-positive
    // pixel size; 13.6 becomes 14 and 0.3 becomes 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    f.setWeight(VynTheme::weight(weight));
    // Zero leaves the font's default spacing alone instead of forcing an absolute spacing of zero.
    if (letterSpacing != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

void VynTheme::setButtonKind(QAbstractButton *button, VynButtonKind kind) {
    // Indexed by the enum's value, so this array must list the kinds in the same order as
    // VynButtonKind.
    static constexpr const char *names[] = {"filled", "outlined", "text", "icon", "chip"};
    button->setProperty("vynKind", QString::fromLatin1(names[static_cast<int>(kind)]));
    // Outlined and text buttons get the bold 14 px font here, matching the font-weight 700 of
    // their style sheet rules.
    if (kind == VynButtonKind::outlined || kind == VynButtonKind::text)
        button->setFont(font(14, 700));
    // The sheet matches on the vynKind property, and Qt does not re-evaluate property selectors by
    // itself when a dynamic property changes; unpolishing and polishing makes the new look apply
    // at once.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

// Each call builds a fresh palette, font and sheet; nothing reaches the application until apply()
// is called on the result.
VynTheme VynTheme::dark() {
    VynTheme theme;
    theme.palette = buildPalette();
    theme.defaultFont = font(14, 400);
    theme.styleSheet = buildStyleSheet();
    return theme;
}

void VynTheme::apply(QApplication &app) const {
    // If the Fusion style cannot be created, the current style is kept and only the palette, font
    // and sheet are applied.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(palette);
    QApplication::setFont(defaultFont);
    // Without this a widget under a style sheet stops inheriting its parent's palette, and the palette
    // is what carries the text colours.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
    // The sheet is set last, so it is laid over the style, palette and font installed above.
    app.setStyleSheet(styleSheet);
}

} // namespace vyn
