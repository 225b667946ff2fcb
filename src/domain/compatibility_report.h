#pragma once

#include <QList>
#include <QString>

namespace vyn {

// Verdict of one compatibility check.
enum class CompatibilityLevel { compatible, warning, blocked, unknown };

// "CompatibilityLevel." followed by the value's name.
QString toString(CompatibilityLevel level);

// One named check of a catalog part against the scanned PC.
struct CompatibilityCheck {
    QString title;
    QString detail;
    CompatibilityLevel level = CompatibilityLevel::unknown;

    friend bool operator==(const CompatibilityCheck &, const CompatibilityCheck &) = default;
};

// The ordered checks of one part; `overall` is the worst of them.
struct CompatibilityReport {
    QList<CompatibilityCheck> checks;

    // `blocked` if any check is, else `warning` if any, else `unknown` if any, else `compatible` (also when
    // empty).
    CompatibilityLevel overall() const;
};

} // namespace vyn
