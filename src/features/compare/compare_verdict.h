#pragma once

#include "data/component_catalog.h"

#include <QWidget>

#include <chrono>

namespace vyn {

class VynStatusBadge;

// The animation lengths of the verdict block.
struct CompareVerdictTimings {
    std::chrono::milliseconds badgePop{680};   // the winner badge growing from nothing
    std::chrono::milliseconds scoreCount{720}; // each score counting up from 0
    std::chrono::milliseconds scoreBar{820};   // each score bar filling
};

// The verdict of A against B by benchmark score, always shown under the pickers: the caption
// "AVALIAÇÃO GERAL · CPU Mark" (G3D Mark for graphics cards) with the winner badge ("Vencedor · <name>" or
// "EMPATE TÉCNICO"), the headline, and one score tile per side whose number counts up and whose bar fills
// to its share of the higher score. The accent is the verdict accent, the strong border on a tie. The
// statement and the tiles stand side by side from 720 px on. Its animations start when it is built.
class CompareVerdict : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideFrom = 720;
    using Timings = CompareVerdictTimings;

    CompareVerdict(const ComponentSpec &left, const ComponentSpec &right, Timings timings = {},
                   QWidget *parent = nullptr);

    VynStatusBadge *winnerBadge() const { return badge_; }

private:
    VynStatusBadge *badge_;
};

// The caption of a category's benchmark: "CPU Mark" or "G3D Mark".
QString benchmarkName(ComponentCategory category);

} // namespace vyn
