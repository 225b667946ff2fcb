#pragma once

#include "controllers/stress_run_controller.h"

#include <QRgb>
#include <QString>

#include <optional>

namespace vyn {

// "INTEIROS + CACHE", "PONTO FLUTUANTE", "PADRÕES DE MEMÓRIA".
QString stressPhaseLabel(StressWorkloadPhase phase);
// No decimals and "%"; "Indisponível" when missing.
QString stressPercent(std::optional<double> value);
// One decimal and " °C"; "Indisponível" when missing.
QString stressTemperature(std::optional<double> value);
// One decimal and " W", then " / " and the limit without decimals and " W" when known.
QString stressWatts(std::optional<double> power, std::optional<double> limit);
// Whole seconds left of the engine's run: duration minus elapsed, 0 once it is reached.
qint64 stressRemainingSeconds(const StressTestService &engine);

// The controls card's status line for the engine's state. A run that found a mismatch shows the engine's
// message alone; "Não foi possível iniciar: " is kept for a run that failed to start.
QString stressStatusText(const StressTestService &engine, StressTarget target);

// The telemetry panel's verdict: text, icon name and colour. A run that ended on an error (a verification
// mismatch included) or on a message shows the warning icon; a completed run shows its own verdict, with the
// message it kept (the fallback scene's) as `note`.
struct StressVerdict {
    QString text;
    QString icon;
    QRgb color = 0;
    bool success = false;
    QString note; // empty: none
};
StressVerdict stressVerdict(const StressRunController &run);

// The confirmation dialog's title and body.
QString stressConfirmationTitle(const StressConfirmation &confirmation);
QString stressConfirmationBody(const StressConfirmation &confirmation);

} // namespace vyn
