#include "widgets/vyn_icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace vyn {

QIcon vynIcon(const QString &name) {
    static QHash<QString, QIcon> cache;
    if (const auto found = cache.constFind(name); found != cache.constEnd())
        return *found;
    QIcon icon;
    QSvgRenderer renderer(QStringLiteral(":/assets/icons/") + name + QStringLiteral(".svg"));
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
    cache.insert(name, icon);
    return icon;
}

QPixmap vynIconPixmap(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio) {
    const int device = std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
    QPixmap source = icon.pixmap(QSize(device, device));
    if (source.size() != QSize(device, device))
        source = source.scaled(device, device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap tinted(device, device);
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    painter.end();
    tinted.setDevicePixelRatio(devicePixelRatio);
    return tinted;
}

void paintVynIcon(QPainter &painter, const QRectF &box, const QIcon &icon, const QColor &color) {
    if (icon.isNull())
        return;
    const int size = static_cast<int>(std::ceil(std::min(box.width(), box.height())));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = vynIconPixmap(icon, size, color, ratio);
    painter.drawPixmap(QRectF(box.center().x() - size / 2.0, box.center().y() - size / 2.0, size, size),
                       pixmap, QRectF(pixmap.rect()));
}

} // namespace vyn
