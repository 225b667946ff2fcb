#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QAbstractButton;
class QApplication;

namespace vyn {

// Looks of the application's buttons; the style sheet picks the look from the button's "vynKind"
// property. A button without one is a filled button.
enum class VynButtonKind { filled, outlined, text, icon, chip };

// The one dark theme of the program: its colour roles, the colours used by value, the fonts and the
// application-wide widget settings (Fusion style, one palette, one style sheet).
//
// Ownership of text colours: the palette owns them (WindowText, Text, ButtonText...). The style sheet
// never sets `color` on plain widgets or labels, only on the controls it fully styles (buttons, fields,
// tooltips, menus), and the application lets palettes propagate under the sheet, so a palette set on a
// container reaches every label below it. VynWarmTextScope and the kit's own labels rely on this.
class VynTheme {
public:
    // Colour roles.
    static constexpr QRgb background = 0xFF090B0E;
    static constexpr QRgb panel = 0xFF14171B;
    static constexpr QRgb border = 0xFF282D34;
    static constexpr QRgb text = 0xFFE7E9EC;
    static constexpr QRgb secondaryText = 0xFFA9AFB8;
    static constexpr QRgb mutedText = 0xFF747B85;
    static constexpr QRgb accent = 0xFFE29A45;
    static constexpr QRgb success = 0xFF55C99A;
    static constexpr QRgb warning = 0xFFECA24D;
    static constexpr QRgb error = 0xFFE46D75;

    // Colours used by value.
    static constexpr QRgb lightAccent = 0xFFF0B564;   // selected navigation, text buttons, slider thumb
    static constexpr QRgb strongBorder = 0xFF3A414A;  // outlined buttons, hovered borders
    static constexpr QRgb raisedSurface = 0xFF22272D; // notifications, tooltips, inactive tracks
    static constexpr QRgb barSurface = 0xFF0E1014;    // navigation bars, top bar, input fields
    static constexpr QRgb activeSurface = 0xFF1A1E23; // hovered or pressed panels
    static constexpr QRgb warmAccent = 0xFFE58D36;    // gradients and glows of the brand

    static QColor color(QRgb argb) { return QColor::fromRgba(argb); }
    // The colour with its opacity set to `opacity` (0..1), the other channels unchanged.
    static QColor withOpacity(QRgb argb, double opacity);
    static QColor withOpacity(const QColor &color, double opacity);
    // Channel-wise interpolation, opacity included, from a (t = 0) to b (t = 1).
    static QColor lerp(const QColor &a, const QColor &b, double t);

    // The preferred family, then the system's sans serif family.
    static QStringList fontFamilies();
    // Maps a weight on the 100..900 scale (w900 is the heaviest) to Qt's weights.
    static QFont::Weight weight(int weight);
    // A font of `pixelSize` logical pixels, `weight` on the 100..900 scale and absolute letter spacing.
    static QFont font(double pixelSize, int weight = 400, double letterSpacing = 0.0);

    // Gives a button one of the theme's looks.
    static void setButtonKind(QAbstractButton *button, VynButtonKind kind);

    // Builds the theme; every call yields a new value.
    static VynTheme dark();

    QPalette palette;
    QFont defaultFont;
    QString styleSheet;

    // Fusion style, palette, font and style sheet for the whole application.
    void apply(QApplication &app) const;
};

} // namespace vyn
