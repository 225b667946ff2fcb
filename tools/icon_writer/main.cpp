// vyn-icon-writer: writes the program's Windows icon (an .ico file with one image per size) from the logo.
//
//   vyn-icon-writer LOGO.png OUTPUT.ico
//
// Each size is the logo scaled down smoothly. The 256 px image is stored as PNG, as Windows reads it from
// Vista on; the smaller ones as 32-bit bitmaps with their alpha channel and a mask of the fully transparent
// pixels, the form every reader of icons knows. Runs on the build machine during the Windows build.

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QList>
#include <QSaveFile>

#include <cstdio>

namespace {

// The sizes Windows asks for: the title bar and lists (16 to 40 at 100 to 250 % scaling), Explorer's icon
// views (48 to 256).
constexpr int iconSizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};

// Icons of this size and above are kept as PNG.
constexpr int pngFromSize = 256;

QByteArray pngImage(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A bitmap as an icon holds it: the header with twice the height (image and mask), the pixels in BGRA from
// the bottom row up, then the 1-bit mask whose rows are padded to 32 bits.
QByteArray bitmapImage(const QImage &image) {
    const int size = image.width();
    const int maskRowBytes = ((size + 31) / 32) * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(size) << qint32(size * 2) << quint16(1) << quint16(32) << quint32(0)
        << quint32(size * size * 4 + maskRowBytes * size) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (int y = size - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < size; ++x)
            out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x])) << quint8(qAlpha(row[x]));
    }
    for (int y = size - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray mask(maskRowBytes, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        }
        out.writeRawData(mask.constData(), int(mask.size()));
    }
    return bytes;
}

QByteArray iconFile(const QImage &logo) {
    QList<QByteArray> images;
    for (const int size : iconSizes) {
        const QImage scaled = logo.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        images.append(size >= pngFromSize ? pngImage(scaled) : bitmapImage(scaled));
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint16 count = quint16(images.size());
    out << quint16(0) << quint16(1) << count;
    quint32 offset = 6 + 16 * quint32(count);
    for (qsizetype i = 0; i < images.size(); ++i) {
        // A width or height of 256 is written as 0.
        const quint8 side = quint8(iconSizes[i] % 256);
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(images[i].size())
            << offset;
        offset += quint32(images[i].size());
    }
    for (const QByteArray &image : images)
        out.writeRawData(image.constData(), int(image.size()));
    return bytes;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vyn-icon-writer LOGO.png OUTPUT.ico\n");
        return 2;
    }
    QImage logo(QString::fromLocal8Bit(argv[1]));
    if (logo.isNull() || logo.width() != logo.height() || logo.width() < pngFromSize) {
        std::fprintf(stderr, "vyn-icon-writer: %s is not a square picture of at least %d px\n", argv[1], pngFromSize);
        return 1;
    }
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly) || output.write(iconFile(logo)) < 0 || !output.commit()) {
        std::fprintf(stderr, "vyn-icon-writer: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
