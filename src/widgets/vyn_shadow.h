#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QRect>

#include <functional>

class QPainter;
class QWidget;

namespace vyn {

// Blurred drop shadows painted with QPainter. Masks are cached by shape key, size and blur, so a hover
// that only changes the colour costs one image draw.
struct VynShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;

    bool isVisible() const { return color.isValid() && color.alpha() > 0; }
    // The Gaussian deviation that a blur radius stands for.
    static double sigmaFor(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }
    // How far the shadow reaches beyond the shape on each side.
    int spread() const;
};

// Paints `shadow` of `shape` (local coordinates of a box of `size`) at `origin`. `shapeKey` names the
// shape for the cache ("rounded-8", "brand").
void paintVynShadow(QPainter &painter, const QPointF &origin, const QSizeF &size, const QString &shapeKey,
                    const QPainterPath &shape, const VynShadow &shadow);

// Draws the shadow of a widget on its parent, under the widget and its siblings: it paints right after
// the parent's own painting. A widget cannot paint outside its own rectangle, and graphics effects do
// not nest under the fades of a page, so the kit casts its shadows this way.
class VynShadowCaster : public QObject {
public:
    using ShapeFunction = std::function<QPainterPath(const QSizeF &)>;

    VynShadowCaster(QWidget *target, QString shapeKey, ShapeFunction shape);

    void setShadow(const VynShadow &shadow);
    const VynShadow &shadow() const { return shadow_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    QRect shadowRect() const;
    void repaintParent(const QRect &extra = {});

    QWidget *target_;
    QWidget *parent_ = nullptr;
    QString shapeKey_;
    ShapeFunction shape_;
    VynShadow shadow_;
    QRect lastRect_;
    bool painting_ = false;
};

} // namespace vyn
