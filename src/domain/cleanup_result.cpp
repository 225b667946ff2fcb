#include "domain/cleanup_result.h"

namespace vyn {

QString CleanupCategoryResult::formattedSize() const {
    return formatBytes(bytes);
}

qint64 CleanupReport::totalBytes() const {
    qint64 total = 0;
    for (const CleanupCategoryResult &category : categories)
        total += category.bytes;
    return total;
}

QString formatBytes(qint64 bytes) {
    constexpr qint64 kilo = 1024;
    constexpr qint64 mega = kilo * 1024;
    constexpr qint64 giga = mega * 1024;
    const double value = static_cast<double>(bytes);
    if (bytes < kilo)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < mega)
        return QString::number(value / kilo, 'f', 1) + QStringLiteral(" KB");
    if (bytes < giga)
        return QString::number(value / mega, 'f', 1) + QStringLiteral(" MB");
    return QString::number(value / giga, 'f', 2) + QStringLiteral(" GB");
}

} // namespace vyn
