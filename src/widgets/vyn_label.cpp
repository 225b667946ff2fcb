/*
 * Shows text upper-cased in the constructor and in setLabel, and falls back to the theme's muted
 * text colour whenever the given colour is invalid.
 */
#include "widgets/vyn_label.h"

#include "theme/vyn_theme.h"

namespace vyn {

VynLabel::VynLabel(const QString &text, const QColor &color, QWidget *parent)
    : VynText(text.toUpper(), VynTheme::font(10, 900, 1.35), parent) {
    setLineHeight(1.2);
    setColor(color);
}

void VynLabel::setLabel(const QString &text) {
    setText(text.toUpper());
}

void VynLabel::setColor(const QColor &color) {
    setTextColor(color.isValid() ? color : VynTheme::color(VynTheme::mutedText));
}

} // namespace vyn
