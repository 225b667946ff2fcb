#pragma once

#include <QString>

namespace vyn {

enum class BottleneckSeverity { balanced, attention, critical };

// "BottleneckSeverity." followed by the value's name.
QString toString(BottleneckSeverity severity);

// The one-line verdict on what limits the scanned PC.
struct BottleneckReport {
    QString title;
    QString description;
    BottleneckSeverity severity = BottleneckSeverity::balanced;
    QString metric; // short measured value: "92% CPU", "AMOSTRA INICIAL"

    friend bool operator==(const BottleneckReport &, const BottleneckReport &) = default;
};

} // namespace vyn
