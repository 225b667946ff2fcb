#pragma once

// The game header picture of tests/fixtures/pictures/game_header.jpg, a JPEG of the store's size (460 x 215):
// a dark blue to light blue gradient, a near-white bar at the lower left and a red circle at the upper right.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

namespace vyn::windows_checks {

// Its bytes, from the folder VYN_PICTURE_SAMPLES names; empty when it cannot be read.
inline QByteArray gameHeaderFixture() {
    QFile file(qEnvironmentVariable("VYN_PICTURE_SAMPLES") + QStringLiteral("/game_header.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether a decoded picture is that header: its size and the colours of its bar, its circle and its corner.
inline bool isGameHeaderFixture(const QImage &picture) {
    if (picture.size() != QSize(460, 215))
        return false;
    const QColor bar(picture.pixel(100, 170));
    const QColor circle(picture.pixel(375, 85));
    const QColor corner(picture.pixel(2, 2));
    return bar.lightness() > 220 && circle.red() > 180 && circle.green() < 120 && corner.blue() < 90 &&
           corner.red() < 60;
}

} // namespace vyn::windows_checks
