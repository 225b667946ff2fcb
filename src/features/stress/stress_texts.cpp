/*
 * Turns stress-run state into the strings shown on the stress screen: phase labels, formatted
 * readings, remaining seconds, the status line, the verdict and the confirmation dialog.
 * Everything is read from a StressTestService or StressRunController at call time, and no state is
 * kept. stressVerdict combines two private helpers: verdictText picks the wording from the
 * engine's state and any safety message, and completedWell decides success. The icon and colour
 * then follow from success and from whether the run ended on a warning.
 */
#include "features/stress/stress_texts.h"

#include "theme/vyn_theme.h"

#include <algorithm>

namespace vyn {

namespace {

// Returned for every missing reading, so all formatters show the same word.
const QString unavailable = QStringLiteral("Indisponível");

// Fixed notation with one decimal, for example 72.46 gives "72.5".
QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// Success needs a completed engine. A GPU run also needs a temperature peak. A CPU run needs at
// least one verified block and zero errors, so 120 blocks with 0 errors succeeds and 120 with 1
// error does not.
bool completedWell(const StressTestService &engine, StressTarget target, const std::optional<double> &peak) {
    if (engine.state() != StressTestState::completed)
        return false;
    if (target == StressTarget::gpu)
        return peak.has_value();
    return engine.verifiedBlocks() > 0 && engine.errors() == 0;
}

QString verdictText(const StressRunController &run, const std::optional<double> &peak) {
    const StressTestService &engine = run.engine();
    const bool cpu = run.target() == StressTarget::cpu;
    // A safety message replaces the text in every state except completed. A completed run keeps
    // its normal wording, and stressVerdict shows the message as a note instead.
    if (run.safetyMessage() && engine.state() != StressTestState::completed)
        return *run.safetyMessage();
    switch (engine.state()) {
    case StressTestState::error:
        // Falls back to a generic sentence when the engine gives no message.
        return engine.errorMessage().value_or(QStringLiteral("O teste encontrou uma falha e foi interrompido."));
    case StressTestState::starting:
    case StressTestState::running: {
        // With a peak of 78.04 the sentence ends in "78.0 °C."; without a peak it says no thermal
        // reading is available.
        QString text = peak ? QStringLiteral("Teste em andamento. Pico térmico até agora: ") + oneDecimal(*peak) +
                                  QStringLiteral(" °C.")
                            : QStringLiteral("Teste em andamento sem leitura térmica disponível.");
        // CPU runs append the verified block count, the current phase label and the error count.
        // GPU runs append a fixed sentence about the native load.
        if (cpu)
            return text + QStringLiteral(" ") + QString::number(engine.verifiedBlocks()) +
                   QStringLiteral(" blocos verificados na fase ") + stressPhaseLabel(engine.phase()) +
                   QStringLiteral("; ") + QString::number(engine.errors()) + QStringLiteral(" erros.");
        return text + QStringLiteral(" O motor Direct3D 11 executa carga computacional nativa; FPS e sensores "
                                     "continuam sendo acompanhados.");
    }
    case StressTestState::stopped:
        return QStringLiteral("Teste interrompido antes do fim; não há dados suficientes para avaliar estabilidade.");
    case StressTestState::idle:
        return QStringLiteral("Inicie a triagem verificável de CPU ou a carga Direct3D de GPU separadamente.");
    // Breaks out so the wording after the switch applies only to completed runs.
    case StressTestState::completed:
        break;
    }
    // The CPU summary always reports blocks and errors, then either the peak or a note that the
    // temperature part was inconclusive.
    if (cpu)
        return QStringLiteral("Triagem curta concluída com ") + QString::number(engine.verifiedBlocks()) +
               QStringLiteral(" blocos conferidos e ") + QString::number(engine.errors()) +
               QStringLiteral(" erros de cálculo/memória.") +
               (peak ? QStringLiteral(" Pico térmico de ") + oneDecimal(*peak) + QStringLiteral(" °C.")
                     : QStringLiteral(" Sem leitura térmica, a parte de temperatura ficou inconclusiva.")) +
               QStringLiteral(" Isso não substitui um teste longo de bancada.");
    // A GPU run without a peak is still described as finished, but completedWell does not count it
    // as a success.
    if (!peak)
        return QStringLiteral("Carga Direct3D concluída sem travamento detectado, mas sem leitura térmica. O "
                              "resultado é inconclusivo para temperatura e não certifica a GPU.");
    QString text = QStringLiteral("Carga Direct3D curta concluída sem interrupção. Pico de ") + oneDecimal(*peak) +
                   QStringLiteral(" °C");
    // The rise over the baseline is added only when the controller has one, for example a peak of
    // 71.3 and a baseline of 45.0 give " (+26.3 °C)".
    if (run.gpuBaseline())
        text += QStringLiteral(" (+") + oneDecimal(*peak - *run.gpuBaseline()) + QStringLiteral(" °C)");
    text += QStringLiteral(".");
    if (run.minimumFps())
        text += QStringLiteral(" FPS mínimo observado: ") + oneDecimal(*run.minimumFps()) + QStringLiteral(".");
    return text + QStringLiteral(" O resultado é uma triagem rápida e não substitui um teste longo de bancada.");
}

} // namespace

// memoryPattern breaks to the final return, which also covers any value the switch does not list.
QString stressPhaseLabel(StressWorkloadPhase phase) {
    switch (phase) {
    case StressWorkloadPhase::integerAndCache:
        return QStringLiteral("INTEIROS + CACHE");
    case StressWorkloadPhase::floatingPoint:
        return QStringLiteral("PONTO FLUTUANTE");
    case StressWorkloadPhase::memoryPattern:
        break;
    }
    return QStringLiteral("PADRÕES DE MEMÓRIA");
}

// Zero decimals, rounded by QString::number, for example 63.6 gives "64%".
QString stressPercent(std::optional<double> value) {
    return value ? QString::number(*value, 'f', 0) + QStringLiteral("%") : unavailable;
}

QString stressTemperature(std::optional<double> value) {
    return value ? oneDecimal(*value) + QStringLiteral(" °C") : unavailable;
}

// The limit is appended only when the power is known, for example 142.37 and 150 give "142.4 W /
// 150 W".
QString stressWatts(std::optional<double> power, std::optional<double> limit) {
    if (!power)
        return unavailable;
    QString text = oneDecimal(*power) + QStringLiteral(" W");
    if (limit)
        text += QStringLiteral(" / ") + QString::number(*limit, 'f', 0) + QStringLiteral(" W");
    return text;
}

// Both times are truncated to whole seconds before subtracting, so a 60 s duration with 12.9 s
// elapsed gives 60 − 12 = 48. std::max keeps the result from going below zero.
qint64 stressRemainingSeconds(const StressTestService &engine) {
    if (engine.elapsed() >= engine.duration())
        return 0;
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    return std::max<qint64>(
        duration_cast<seconds>(engine.duration()).count() - duration_cast<seconds>(engine.elapsed()).count(), 0);
}

// Each state has a fixed line, except a running or completed CPU run, which reports the engine's
// counters. The error state falls through to the message built after the switch.
QString stressStatusText(const StressTestService &engine, StressTarget target) {
    const bool gpu = target == StressTarget::gpu;
    switch (engine.state()) {
    case StressTestState::idle:
        return QStringLiteral("Pronto. Escolha a duração e inicie quando quiser.");
    case StressTestState::starting:
        return QStringLiteral("Preparando a carga controlada…");
    case StressTestState::running:
        if (gpu)
            return QStringLiteral("A carga Direct3D sobe progressivamente e recua por temperatura ou FPS crítico.");
        return stressPhaseLabel(engine.phase()) + QStringLiteral(" · ") + QString::number(engine.verifiedBlocks()) +
               QStringLiteral(" blocos verificados · ") + QString::number(engine.errors()) +
               QStringLiteral(" erros · ") +
               QString::number(static_cast<double>(engine.bytesMoved()) / (1024.0 * 1024.0 * 1024.0), 'f', 2) +
               QStringLiteral(" GB movimentados.");
    case StressTestState::completed:
        if (gpu)
            return QStringLiteral("Teste Direct3D concluído e carga encerrada.");
        return QStringLiteral("Triagem concluída: ") + QString::number(engine.verifiedBlocks()) +
               QStringLiteral(" blocos verificados e ") + QString::number(engine.errors()) +
               QStringLiteral(" erros.");
    case StressTestState::stopped:
        return QStringLiteral("Teste interrompido com segurança.");
    case StressTestState::error:
        break;
    }
    const QString message = withoutFinalPeriod(engine.errorMessage().value_or(QStringLiteral("erro desconhecido")));
    // A run whose workers reported a mismatch did start.
    if (engine.errors() > 0)
        return message + QStringLiteral(".");
    // With no mismatch counted, the error is treated as a failure to start.
    return QStringLiteral("Não foi possível iniciar: ") + message + QStringLiteral(".");
}

StressVerdict stressVerdict(const StressRunController &run) {
    // The peak matches the chosen target, so a CPU run is never judged by the GPU temperature.
    const auto peak = run.target() == StressTarget::cpu ? run.cpuPeak() : run.gpuPeak();
    const StressTestService &engine = run.engine();
    StressVerdict v;
    v.text = verdictText(run, peak);
    v.success = completedWell(engine, run.target(), peak);
    // A run that reached its end is judged as such; a message kept from it (the fallback scene that stood in
    // for Direct3D) stays a note beside the verdict.
    const bool completed = engine.state() == StressTestState::completed;
    // A warning is either a safety message on a run that did not complete, or the error state.
    const bool warns = (run.safetyMessage() && !completed) || engine.state() == StressTestState::error;
    if (completed && run.safetyMessage())
        v.note = *run.safetyMessage();
    // success and warns never hold together, because success needs completed while warns needs an
    // incomplete run or an error. The different order of tests for icon and colour therefore picks
    // the same case. When neither holds, the result is "science" with the strong border colour.
    v.icon = v.success ? QStringLiteral("check_circle")
             : warns   ? QStringLiteral("warning_amber")
                       : QStringLiteral("science");
    v.color = warns ? VynTheme::warning : v.success ? VynTheme::success : VynTheme::strongBorder;
    return v;
}

QString stressConfirmationTitle(const StressConfirmation &c) {
    return QStringLiteral("Revisar teste de ") +
           (c.target == StressTarget::cpu ? QStringLiteral("CPU") : QStringLiteral("GPU"));
}

QString stressConfirmationBody(const StressConfirmation &c) {
    const bool cpu = c.target == StressTarget::cpu;
    // The CPU paragraph quotes the profile's label and cpuTargetPercent; the GPU paragraph is
    // fixed text.
    const QString first =
        cpu ? QStringLiteral("Perfil ") + c.profile.label +
                  QStringLiteral(": rampa de CPU com limite aproximado de ") +
                  QString::number(c.profile.cpuTargetPercent) +
                  QStringLiteral("% dos processadores lógicos disponíveis.")
            : QStringLiteral("Teste gráfico nativo: usa carga computacional Direct3D 11 em ciclos curtos, enquanto "
                             "a interface mede FPS e telemetria. A intensidade começa progressivamente e pode "
                             "chegar a 92%.");
    // Restricted mode announces the 20-second limit instead of thresholds. Otherwise the
    // thresholds are written into the text: 80/85 °C for CPU and 75/80 °C for GPU.
    const QString second =
        c.restricted ? QStringLiteral("A temperatura não está disponível. O modo restrito limitará o teste a 20 "
                                      "segundos e reduzirá a carga máxima.")
                     : QStringLiteral("A carga será reduzida a ") + (cpu ? QStringLiteral("80") : QStringLiteral("75")) +
                           QStringLiteral(" °C e encerrada a ") + (cpu ? QStringLiteral("85") : QStringLiteral("80")) +
                           QStringLiteral(" °C.");
    // duration_cast truncates, so a duration of 59.9 s is shown as 59 seconds.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(c.duration).count();
    return first + QStringLiteral("\n\n") + second + QStringLiteral("\n\n") +
           QStringLiteral("Duração máxima desta execução: ") + QString::number(seconds) +
           QStringLiteral(" segundos. Salve trabalhos abertos, mantenha a ventilação livre e pare imediatamente se "
                          "notar cheiro, ruído anormal, artefatos ou travamentos. Nenhum teste de carga pode garantir "
                          "risco zero.");
}

} // namespace vyn
