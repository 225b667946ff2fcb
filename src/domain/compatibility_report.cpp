#include "domain/compatibility_report.h"

#include <algorithm>

namespace vyn {

QString toString(CompatibilityLevel level) {
    switch (level) {
    case CompatibilityLevel::compatible:
        return QStringLiteral("CompatibilityLevel.compatible");
    case CompatibilityLevel::warning:
        return QStringLiteral("CompatibilityLevel.warning");
    case CompatibilityLevel::blocked:
        return QStringLiteral("CompatibilityLevel.blocked");
    case CompatibilityLevel::unknown:
        break;
    }
    return QStringLiteral("CompatibilityLevel.unknown");
}

CompatibilityLevel CompatibilityReport::overall() const {
    const auto any = [this](CompatibilityLevel level) {
        return std::any_of(checks.cbegin(), checks.cend(),
                           [level](const CompatibilityCheck &check) { return check.level == level; });
    };
    for (const CompatibilityLevel level :
         {CompatibilityLevel::blocked, CompatibilityLevel::warning, CompatibilityLevel::unknown}) {
        if (any(level)) {
            return level;
        }
    }
    return CompatibilityLevel::compatible;
}

} // namespace vyn
