/*
 * Loads the program's SVG icons from Qt resources by name. One QIcon per name is cached for the
 * whole run, including names with no file. An icon that is found is backed by a
 * DeferredSvgIconEngine, which rasterises the SVG into five pixmaps the first time the icon is
 * painted, measured or asked for a pixmap; renderVynIcons forces that step for every engine made
 * so far. vynIconPixmap and paintVynIcon recolour an icon to one flat colour by filling with
 * SourceIn composition over the icon's alpha.
 */
#include "widgets/vyn_icons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <optional>

namespace vyn {

namespace {

QIcon renderedSvgIcon(const QString &path) {
    QIcon icon;
    QSvgRenderer renderer(path);
    // A drawing that does not load gives an empty icon with no pixmaps.
    if (renderer.isValid()) {
        for (const int size : {16, 24, 32, 48, 64}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

// An icon whose drawing is rendered, in the five sizes the icon offers, when it is first drawn or
// measured rather than when it is made; it then answers as that rendered icon does.
class DeferredSvgIconEngine : public QIconEngine {
public:
    explicit DeferredSvgIconEngine(QString path)
        : path_(std::move(path)) {}

    const QIcon &rendered() const {
        // The SVG is rendered on the first request only; `rendered_` is mutable so that const
        // accessors can fill it.
        if (!rendered_)
            rendered_ = renderedSvgIcon(path_);
        return *rendered_;
    }
    bool isRendered() const { return rendered_.has_value(); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        // The device's pixel ratio makes a 24 px rect on a 2× screen ask for a 48 px pixmap, which
        // drawPixmap then draws into the logical rect.
        const qreal ratio =
            painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        // At ratio 1 the rendered icon hands out its own pixmap for exactly this size.
        return rendered().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return rendered().availableSizes(mode, state);
    }
    // Known to exist; only a drawing that does not render would be null once rendered.
    bool isNull() override { return rendered_ && rendered_->isNull(); }
    QIconEngine *clone() const override { return new DeferredSvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("vyn-svg"); }

private:
    QString path_;
    mutable std::optional<QIcon> rendered_;
};

struct IconCache {
    QHash<QString, QIcon> icons;
    QList<DeferredSvgIconEngine *> engines; // each owned by its icon in `icons`, kept for the whole run
};

IconCache &iconCache() {
    static IconCache cache;
    return cache;
}

} // namespace

QIcon vynIcon(const QString &name) {
    IconCache &cache = iconCache();
    // Misses are cached as null icons too, so each name checks the resources for its file only
    // once.
    if (const auto found = cache.icons.constFind(name); found != cache.icons.constEnd())
        return *found;
    const QString path = QStringLiteral(":/assets/icons/") + name + QStringLiteral(".svg");
    QIcon icon;
    // No engine is made for a missing file, so the icon stays null.
    if (QFile::exists(path)) {
        auto *engine = new DeferredSvgIconEngine(path);
        cache.engines.append(engine);
        icon = QIcon(engine);
    }
    cache.icons.insert(name, icon);
    return icon;
}

void renderVynIcons() {
    // `std::as_const` keeps the loop from detaching the shared list.
    for (DeferredSvgIconEngine *engine : std::as_const(iconCache().engines))
        if (!engine->isRendered())
            engine->rendered();
}

QPixmap vynIconPixmap(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio) {
    // Size 24 at ratio 1.5 gives a 36 px square, and the result is at least 1 px.
    const int device = std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
    QPixmap source = icon.pixmap(QSize(device, device));
    // The icon may hand back a pixmap of another size, so the source is scaled to the exact square
    // before tinting.
    if (source.size() != QSize(device, device))
        source = source.scaled(device, device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap tinted(device, device);
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, source);
    // SourceIn keeps the icon's alpha and replaces every colour with `color`.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    painter.end();
    // With the ratio set, the pixmap measures `size` logical pixels.
    tinted.setDevicePixelRatio(devicePixelRatio);
    return tinted;
}

void paintVynIcon(QPainter &painter, const QRectF &box, const QIcon &icon, const QColor &color) {
    if (icon.isNull())
        return;
    // A 17.5 × 20 box gives a size of ceil(17.5) = 18, and the icon is drawn centred in the box.
    const int size = static_cast<int>(std::ceil(std::min(box.width(), box.height())));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = vynIconPixmap(icon, size, color, ratio);
    painter.drawPixmap(QRectF(box.center().x() - size / 2.0, box.center().y() - size / 2.0, size, size),
                       pixmap, QRectF(pixmap.rect()));
}

} // namespace vyn
