/*
 * Paints soft drop shadows for widgets. paintVynShadow renders the shape's coverage into an image
 * padded by the spread and blurs its alpha with three horizontal-plus-vertical box passes that
 * approximate a Gaussian. It caches that mask by shape key, size and blur, then tints a copy with
 * the shadow colour and draws it. VynShadowCaster filters events of its target and of the target's
 * parent. Moves, resizes, visibility changes and reparenting repaint the parent's shadow area. The
 * parent's paint events are intercepted so the parent paints first and the shadow is drawn over
 * it, with painting_ keeping the re-sent event from being caught again.
 */
#include "widgets/vyn_shadow.h"

#include <QCache>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vyn {

namespace {

// One box blur pass over the alpha channel, along rows or columns.
void boxBlurAlpha(std::vector<int> &alpha, int width, int height, int radius, bool horizontal) {
    // A radius of 0 or less leaves the lane unchanged.
    if (radius <= 0)
        return;
    const int length = horizontal ? width : height;
    const int lanes = horizontal ? height : width;
    std::vector<int> line(static_cast<size_t>(length));
    // A running sum over a window of 2r+1 samples sets each output to their mean, counting samples
    // outside the lane as zero, so edges fade out. For r = 1, the lane 0, 255, 0 becomes 85, 85,
    // 85.
    const int window = radius * 2 + 1;
    for (int lane = 0; lane < lanes; ++lane) {
        const auto at = [&](int i) -> int & {
            return horizontal ? alpha[static_cast<size_t>(lane * width + i)]
                              : alpha[static_cast<size_t>(i * width + lane)];
        };
        // The lane is copied first, so values already written in place do not feed the running
        // sum.
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[static_cast<size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum / window;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= line[static_cast<size_t>(out)];
            if (in < length)
                sum += line[static_cast<size_t>(in)];
        }
    }
}

// Box sizes of three passes that together approximate a Gaussian of `sigma`.
std::vector<int> boxRadii(double sigma) {
    // These are box widths for three passes, with the lower one made odd. For σ = 2: ideal is
    // sqrt(17) ≈ 4.12, lower is 3, upper is 5 and m rounds 1.5 to 2, so the radii are 1, 1, 2.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
    std::vector<int> radii;
    for (int i = 0; i < 3; ++i)
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    return radii;
}

QImage buildMask(const QSizeF &size, const QPainterPath &shape, int spread, double sigma) {
    // The mask is padded by the spread on every side so the blur tail is not cut off.
    const int width = static_cast<int>(std::ceil(size.width())) + spread * 2;
    const int height = static_cast<int>(std::ceil(size.height())) + spread * 2;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(spread, spread);
        // White fill makes the alpha equal to the antialiased coverage of the shape.
        p.fillPath(shape, Qt::white);
    }
    // With sigma 0, the mask is the unblurred shape.
    if (sigma > 0) {
        std::vector<int> alpha(static_cast<size_t>(width * height));
        for (int y = 0; y < height; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                alpha[static_cast<size_t>(y * width + x)] = qAlpha(row[x]);
        }
        for (const int r : boxRadii(sigma)) {
            boxBlurAlpha(alpha, width, height, r, true);
            boxBlurAlpha(alpha, width, height, r, false);
        }
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int a = alpha[static_cast<size_t>(y * width + x)];
                // Writing equal RGB and alpha keeps the image valid premultiplied white.
                row[x] = qRgba(a, a, a, a);
            }
        }
    }
    return image;
}

} // namespace

int VynShadow::spread() const {
    // The spread is ceil(3σ) + 1. For blur 8, σ is about 5.119, 3σ is about 15.36, so the spread
    // is 17.
    return static_cast<int>(std::ceil(sigmaFor(blurRadius) * 3.0)) + 1;
}

void paintVynShadow(QPainter &painter, const QPointF &origin, const QSizeF &size, const QString &shapeKey,
                    const QPainterPath &shape, const VynShadow &shadow) {
    if (!shadow.isVisible() || size.isEmpty())
        return;
    // The cache is one function-local static shared by every call, holding up to 96 masks.
    static QCache<QString, QImage> masks(96);
    const int spread = shadow.spread();
    // The key rounds the size to one decimal and the blur to two, for example
    // "rounded-8/200.0x120.0/8.00". Colour and offset are not part of it, so different shapes must
    // use different shape keys.
    const QString key = shapeKey + QLatin1Char('/') + QString::number(size.width(), 'f', 1) +
                        QLatin1Char('x') + QString::number(size.height(), 'f', 1) + QLatin1Char('/') +
                        QString::number(shadow.blurRadius, 'f', 2);
    QImage *mask = masks.object(key);
    if (!mask) {
        mask = new QImage(buildMask(size, shape, spread, VynShadow::sigmaFor(shadow.blurRadius)));
        masks.insert(key, mask);
    }
    // SourceIn keeps the mask's alpha and replaces its colour with the shadow colour.
    QImage tinted(mask->size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(0, 0, *mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), shadow.color);
    }
    // The mask's origin lies the spread above and left of the shape, hence the subtraction.
    painter.drawImage(origin + shadow.offset - QPointF(spread, spread), tinted);
}

VynShadowCaster::VynShadowCaster(QWidget *target, QString shapeKey, ShapeFunction shape)
    : QObject(target)
    , target_(target)
    , shapeKey_(std::move(shapeKey))
    , shape_(std::move(shape)) {
    // Filtering the target tracks its geometry; attach then starts filtering its current parent.
    target_->installEventFilter(this);
    attach();
}

void VynShadowCaster::attach() {
    QWidget *parent = target_->parentWidget();
    // The parent filter is moved only when the parent really differs.
    if (parent == parent_)
        return;
    if (parent_)
        parent_->removeEventFilter(this);
    parent_ = parent;
    if (parent_)
        parent_->installEventFilter(this);
}

void VynShadowCaster::setShadow(const VynShadow &shadow) {
    // The rect is taken before the change, so the old shadow's area is repainted too.
    const QRect before = shadowRect();
    shadow_ = shadow;
    repaintParent(before);
}

QRect VynShadowCaster::shadowRect() const {
    if (!shadow_.isVisible())
        return {};
    const int spread = shadow_.spread();
    // The target geometry is grown by the spread, shifted by the floored offset and padded by 1
    // px. For example, a 100×50 widget at (10,10) with spread 17 and offset (0,4) gives a rect at
    // (-8,-4) that is 136×86.
    return target_->geometry()
        .adjusted(-spread, -spread, spread, spread)
        .translated(static_cast<int>(std::floor(shadow_.offset.x())),
                    static_cast<int>(std::floor(shadow_.offset.y())))
        .adjusted(-1, -1, 1, 1);
}

void VynShadowCaster::repaintParent(const QRect &extra) {
    if (!parent_)
        return;
    const QRect now = shadowRect();
    // Uniting the old, last painted and current rects clears stale shadow pixels when the shadow
    // moves or shrinks.
    const QRect region = now.united(extra).united(lastRect_);
    lastRect_ = now;
    if (!region.isEmpty())
        parent_->update(region);
}

bool VynShadowCaster::eventFilter(QObject *watched, QEvent *event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::ParentChange:
            attach();
            repaintParent();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            repaintParent();
            break;
        default:
            break;
        }
        // Returning false lets the target still handle its own events.
        return false;
    }
    if (watched == parent_ && event->type() == QEvent::Paint && !painting_) {
        if (!shadow_.isVisible() || !target_->isVisible())
            return false;
        const auto *paint = static_cast<QPaintEvent *>(event);
        // Paint events that do not touch the shadow are left to the parent.
        if (!paint->rect().intersects(shadowRect()))
            return false;
        // Let the parent paint itself first, then lay the shadow over its background.
        painting_ = true;
        // While painting_ is set, this filter lets the re-sent event through, so the parent paints
        // normally first.
        QCoreApplication::sendEvent(parent_, event);
        painting_ = false;
        QPainter painter(parent_);
        // Clipping to the event's region keeps the shadow from drawing outside the area being
        // repainted.
        painter.setClipRegion(paint->region());
        const QSizeF size = target_->size();
        paintVynShadow(painter, target_->pos(), size, shapeKey_, shape_(size), shadow_);
        // Returning true stops the parent from handling the original paint event a second time.
        return true;
    }
    return false;
}

} // namespace vyn
