/*
 * Pure decision functions of a stress run: a pre-start refusal check, a per-sample thermal control
 * step and a per-frame-window step for the fallback GPU scene. decideSampleStep copies the carried
 * state into a decision, counts missing temperatures on full samples, checks the battery and
 * restricted-time stops, then hands off to cpuStep or gpuStep, which write only what they change.
 * Nothing is kept between calls; the caller feeds the decision back as the next state. An unset
 * optional in a decision means no change.
 */
#include "services/stress/stress_load_control.h"

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

using std::chrono::milliseconds;
using L = StressLimits;

// Rounds to whole degrees or percent for messages: 84.6 gives "85".
QString whole(double value) {
    return QString::number(value, 'f', 0);
}

// Missing when either value is missing, so a fast-rise stop never fires without a baseline.
std::optional<double> riseOver(const std::optional<double> &now, const std::optional<double> &baseline) {
    if (!now || !baseline)
        return std::nullopt;
    return *now - *baseline;
}

// A missing value never reaches a limit.
bool atLeast(const std::optional<double> &value, double limit) {
    return value && *value >= limit;
}

// Counts full samples without the target's temperature; three in a row make the run restricted.
void countMissingTemperature(const StressSensorSnapshot &sample, StressTarget target, StressSampleDecision &d) {
    // Any reading of the target's own temperature resets the streak. The restricted flag is only
    // ever set here, never cleared.
    const auto &own = target == StressTarget::cpu ? sample.cpuTemperatureC : sample.gpuTemperatureC;
    if (own) {
        d.missingTemperatureSamples = 0;
        return;
    }
    ++d.missingTemperatureSamples;
    if (d.missingTemperatureSamples >= L::missingSamplesForRestricted)
        d.restricted = true;
}

void cpuStep(const StressSensorSnapshot &sample, const StressSensorSnapshot &merged, bool full,
             const StressControlState &s, StressSampleDecision &d) {
    const auto cpuT = merged.cpuTemperatureC;
    // The merged value may be a stale carry-over, so only a full sample's own reading may stop or
    // cut.
    const bool fresh = full && sample.cpuTemperatureC.has_value();
    const auto rise = riseOver(cpuT, s.cpuBaseline);
    if (fresh && *cpuT >= L::cpuStopAt) {
        d.stopMessage = QStringLiteral("Teste encerrado: a temperatura da CPU chegou a ") + whole(*cpuT) +
                        QStringLiteral(" °C.");
        return;
    }
    // Example: baseline 58 °C, now 81 °C, rise 23 °C ≥ 20, so the run stops with "aqueceu 23".
    if (fresh && *cpuT >= L::cpuBackOffAt && atLeast(rise, L::cpuFastRise)) {
        d.stopMessage = QStringLiteral("Teste encerrado: a CPU aqueceu ") + whole(*rise) +
                        QStringLiteral(" °C muito rapidamente.");
        return;
    }
    // The cap is the profile's share of the engine's maximum. It is lowered further when
    // restricted or when no CPU temperature is known at all.
    int cap = s.profile.maximumCpuWorkers(s.maxCpuWorkers);
    if (d.restricted || !cpuT)
        cap = std::min(cap, StressSafetyPolicy::restrictedCpuWorkers(s.logicalProcessors, s.maxCpuWorkers));
    // Clamping to the cap shrinks the pool when the cap drops, even without a cut.
    int n = std::min(s.activeCpuWorkers, cap);
    if (atLeast(cpuT, L::cpuBackOffAt)) {
        // A stale hot reading neither cuts nor ramps.
        if (fresh) {
            // The cut is a quarter, at least one, and never goes below one worker: 8 becomes 6, 3
            // becomes 2, 1 stays 1. Raises then wait 8 s.
            n = std::max(n - std::max(n / 4, 1), 1);
            d.cpuHoldUntil = s.elapsed + milliseconds(8000);
        }
    } else if (!full && s.elapsed >= s.cpuHoldUntil && n < cap) {
        n = std::min(cap, n + std::max(static_cast<int>(std::ceil(cap / 3.0)), 1));
        d.cpuHoldUntil = s.elapsed + milliseconds(1000);
    }
    // The pool is resized only when the count actually changes.
    if (n != s.activeCpuWorkers)
        d.cpuWorkers = n;
}

void gpuStep(const StressSensorSnapshot &sample, const StressSensorSnapshot &merged, bool full,
             const StressControlState &s, StressSampleDecision &d) {
    const auto gpuT = merged.gpuTemperatureC;
    // Unlike the CPU check, any sample's own GPU reading counts as fresh, light or full.
    const bool fresh = sample.gpuTemperatureC.has_value();
    const auto rise = riseOver(gpuT, s.gpuBaseline);
    // Applied before any return, so even a stop decision carries the restricted scene cap of 2.
    if (d.restricted)
        d.visualLevel = std::min(d.visualLevel, L::restrictedVisualLevel);
    if (fresh && *gpuT >= L::gpuStopAt) {
        d.stopMessage = QStringLiteral("Teste encerrado: a temperatura da GPU chegou a ") + whole(*gpuT) +
                        QStringLiteral(" °C.");
        return;
    }
    if (fresh && *gpuT >= L::gpuBackOffAt && atLeast(rise, L::gpuFastRise)) {
        d.stopMessage = QStringLiteral("Teste encerrado: a GPU aqueceu ") + whole(*rise) +
                        QStringLiteral(" °C muito rapidamente.");
        return;
    }
    if (fresh && *gpuT >= L::gpuBackOffAt) {
        if (d.visualLevel > 1)
            --d.visualLevel;
        if (s.nativeActive) {
            // Steps down 15 with a floor of 35: 70 gives 55, 40 gives 35. The 5 s hold is relative
            // and is applied by the caller once the engine answers.
            d.nativeIntensity = std::max(s.nativeIntensity - 15, L::nativeFloor);
            d.gpuHoldAfter = milliseconds(5000);
        }
        return;
    }
    // Never raised while the last known GPU temperature is at the back-off limit, fresh or not.
    if (full && s.nativeActive && s.elapsed >= s.gpuHoldUntil && !atLeast(gpuT, L::gpuBackOffAt)) {
        const int top = d.restricted ? L::nativeRestrictedTop : L::nativeTop;
        const auto load = merged.gpuLoadPercent;
        // Rises by 8 up to the top (92, or 55 when restricted), only while GPU load is unknown or
        // below 88. The 2 s hold is set even when nothing rises.
        if (s.nativeIntensity < top && (!load || *load < 88))
            d.nativeIntensity = std::min(top, s.nativeIntensity + 8);
        d.gpuHoldAfter = milliseconds(2000);
    }
}

} // namespace

std::optional<QString> stressStartRefusal(const std::optional<StressSensorSnapshot> &sample, StressTarget target) {
    // Without a pre-check sample the run may start.
    if (!sample)
        return std::nullopt;
    // A missing battery state counts as mains power.
    if (sample->onBatteryPower == true)
        return QStringLiteral("Teste não iniciado: conecte o computador à tomada. Carga sustentada na bateria "
                              "aumenta calor e desgaste.");
    const bool cpu = target == StressTarget::cpu;
    const auto temperature = cpu ? sample->cpuTemperatureC : sample->gpuTemperatureC;
    const auto load = cpu ? sample->cpuLoadPercent : sample->gpuLoadPercent;
    if (atLeast(temperature, cpu ? L::cpuRefuseAt : L::gpuRefuseAt))
        return QStringLiteral("Teste não iniciado: o componente já está a ") + whole(*temperature) +
               QStringLiteral(" °C. Espere esfriar e verifique a ventilação.");
    if (atLeast(load, L::busyRefuseAt))
        return QStringLiteral("Teste não iniciado: o componente já está com ") + whole(*load) +
               QStringLiteral("% de uso. Feche outras cargas primeiro.");
    return std::nullopt;
}

StressSampleDecision decideSampleStep(const StressSensorSnapshot &sample, const StressSensorSnapshot &merged,
                                      bool full, const StressControlState &state) {
    // Carried fields are copied first, so every early return still hands back the full state.
    StressSampleDecision d;
    d.restricted = state.restricted;
    d.missingTemperatureSamples = state.missingTemperatureSamples;
    d.cpuHoldUntil = state.cpuHoldUntil;
    d.gpuHoldUntil = state.gpuHoldUntil;
    d.visualLevel = state.visualLevel;
    // While no engine runs, nothing is counted or decided.
    if (!state.engineRunning)
        return d;
    // Counted before the battery check, so a stopping step still records the streak.
    if (full)
        countMissingTemperature(sample, state.target, d);
    if (merged.onBatteryPower == true) {
        d.stopMessage = QStringLiteral("Teste encerrado: o computador passou a usar a bateria. Conecte a fonte "
                                       "antes de tentar novamente.");
        return d;
    }
    if (d.restricted && state.elapsed >= L::restrictedRunLimit) {
        d.stopMessage = QStringLiteral("Teste encerrado no limite de 20 segundos porque a temperatura não pôde "
                                       "ser monitorada.");
        return d;
    }
    if (state.target == StressTarget::cpu)
        cpuStep(sample, merged, full, state, d);
    else
        gpuStep(sample, merged, full, state, d);
    return d;
}

StressFrameDecision decideFrameWindow(double fps, const StressFrameState &s) {
    StressFrameDecision d{s.visualLevel, s.lowFpsWindows, s.minimumFps, std::nullopt};
    // Drops one level below 28 FPS but never below level 1.
    if (fps < 28 && d.visualLevel >= 2) {
        --d.visualLevel;
    } else if (!s.nativeActive && fps > 52 && !atLeast(s.gpuTemperatureC, L::gpuBackOffAt)) {
        const int top = s.restricted ? L::restrictedVisualLevel : s.maximumVisualLevel;
        if (d.visualLevel < top)
            d.visualLevel = std::min(top, d.visualLevel + (fps > 90 ? 2 : 1));
    }
    const bool warmedUp = s.elapsed >= milliseconds(3000);
    // The low-FPS streak resets during the first 3 s or at 12 FPS and above. Two windows of 10 and
    // 9 FPS after warm-up stop the run.
    d.lowFpsWindows = !warmedUp || fps >= 12 ? 0 : d.lowFpsWindows + 1;
    // The minimum ignores warm-up frames.
    if (warmedUp)
        d.minimumFps = std::min(d.minimumFps.value_or(fps), fps);
    if (d.lowFpsWindows >= 2)
        d.stopMessage = QStringLiteral("Teste de GPU encerrado automaticamente porque o FPS caiu demais.");
    return d;
}

} // namespace vyn
