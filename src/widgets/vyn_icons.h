#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace vyn {

// Icons of the program: our own SVG drawings under ":/assets/icons/<name>.svg" (24 × 24 view box,
// drawn in one colour), rendered with QtSvg when the icon is first drawn or measured. A missing name
// gives a null icon.
QIcon vynIcon(const QString &name);
// Renders every icon made so far that has not been drawn yet (for a quiet moment before it is needed).
void renderVynIcons();

// The icon drawn in one colour, fitted into `box`.
void paintVynIcon(QPainter &painter, const QRectF &box, const QIcon &icon, const QColor &color);
QPixmap vynIconPixmap(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace vyn
