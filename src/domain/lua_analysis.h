#pragma once

#include <QString>

namespace vyn {

// The analyzer script's verdict on one inventory: a health score and a one-line summary.
struct LuaAnalysis {
    int score = 0;   // 0 to 100
    QString summary; // as the script wrote it; never contains "|"

    bool operator==(const LuaAnalysis &) const = default;
};

} // namespace vyn
