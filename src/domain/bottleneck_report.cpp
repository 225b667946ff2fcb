#include "domain/bottleneck_report.h"

namespace vyn {

QString toString(BottleneckSeverity severity) {
    switch (severity) {
    case BottleneckSeverity::balanced:
        return QStringLiteral("BottleneckSeverity.balanced");
    case BottleneckSeverity::attention:
        return QStringLiteral("BottleneckSeverity.attention");
    case BottleneckSeverity::critical:
        break;
    }
    return QStringLiteral("BottleneckSeverity.critical");
}

} // namespace vyn
