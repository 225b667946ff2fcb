/*
 * Checks the Portuguese sentences, number formats, icons and colours that the stress feature
 * shows, using hand-made states instead of real load. Each engine reads a millisecond clock that
 * the test owns, so a run ends only when the test moves that clock past its duration. Worker
 * progress and sensor samples are handed in directly. VerdictRun builds a run controller on top of
 * such an engine, drives it to running, completed, stopped or error, and then reads stressVerdict.
 * The preview tests present states to a shown StressPreview and read its three caption lines and
 * what its canvas last drew.
 */
#include "features/stress/stress_texts.h"

#include "controllers/hardware_inventory_controller.h"
#include "features/stress/stress_preview.h"
#include "support/run_task.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_text.h"
#include "support/waiting.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace vyn;
using std::chrono::milliseconds;

namespace {

// 3 × 1024³ bytes; the CPU status line prints it as "3.00 GB", so the text divides by 1024³ and
// not by 10⁹.
constexpr qint64 threeGiB = 3221225472;

// An engine on a clock of the test's own whose runs take no worker thread: GPU-style runs, or CPU runs whose
// workers report nothing, so that every count comes from the messages the test hands in.
struct EngineOnHand {
    // Shared so that every clock lambda made by options() reads the value the test writes later,
    // even after the engine has taken its copy of the options.
    std::shared_ptr<milliseconds> now = std::make_shared<milliseconds>(0);
    StressTestOptions options() const {
        StressTestOptions o;
        // Captures the shared pointer by value, so the engine sees each later write to *now and
        // never a snapshot.
        o.clock = [clock = now] { return *clock; };
        o.tickPeriod = milliseconds(5);
        return o;
    }
    // Moves the clock five minutes ahead, well past the 15-second runs this file starts, then
    // polls until the engine has noticed on its own and completed.
    void finish(StressTestService &engine) {
        *now += std::chrono::minutes(5);
        ASSERT_TRUE(test::waitUntil([&] { return engine.state() == StressTestState::completed; }));
    }
};

// One engine is walked through idle, running, completed, stopped and error, and both targets are
// read at each step, because the same engine state gives a different sentence per target.
TEST(StressStatusLine, EveryEngineStateHasItsSentence) {
    EngineOnHand hand;
    StressTestService engine(8, hand.options());
    EXPECT_EQ(stressStatusText(engine, StressTarget::cpu), "Pronto. Escolha a duração e inicie quando quiser.");
    EXPECT_EQ(stressStatusText(engine, StressTarget::gpu), "Pronto. Escolha a duração e inicie quando quiser.");

    // Starts are awaited to the end, so the engine is already running when the progress below
    // arrives.
    test::runTask(engine.start(milliseconds(15000), false, 0, 0));
    // The third, fourth and fifth fields show up in the CPU sentence as 4000 blocks, 0 errors and
    // 3.00 GB moved; the GPU sentence ignores them.
    engine.handleWorkerProgress({qint64(1), qint64(7077888), qint64(4000), qint64(0), threeGiB});
    EXPECT_EQ(stressStatusText(engine, StressTarget::cpu),
              "PONTO FLUTUANTE · 4000 blocos verificados · 0 erros · 3.00 GB movimentados.");
    EXPECT_EQ(stressStatusText(engine, StressTarget::gpu),
              "A carga Direct3D sobe progressivamente e recua por temperatura ou FPS crítico.");
    // After completion the CPU sentence still quotes the 4000 blocks reported while running, so
    // the counts outlive the run.
    hand.finish(engine);
    EXPECT_EQ(stressStatusText(engine, StressTarget::cpu), "Triagem concluída: 4000 blocos verificados e 0 erros.");
    EXPECT_EQ(stressStatusText(engine, StressTarget::gpu), "Teste Direct3D concluído e carga encerrada.");

    // The same engine accepts a new start after completing, and stopping it gives the stopped
    // sentence.
    test::runTask(engine.start(milliseconds(15000), false, 0, 0));
    test::runTask(engine.stop());
    EXPECT_EQ(stressStatusText(engine, StressTarget::cpu), "Teste interrompido com segurança.");

    // A mismatch ends a run that did start: the engine's sentence alone.
    test::runTask(engine.start(milliseconds(15000), false, 0, 0));
    // A non-zero fourth field (2 errors) moves the engine to error at once, and its sentence
    // quotes that count.
    engine.handleWorkerProgress({qint64(2), qint64(10), qint64(1), qint64(2), qint64(20)});
    ASSERT_EQ(engine.state(), StressTestState::error);
    EXPECT_EQ(stressStatusText(engine, StressTarget::cpu),
              "A carga encontrou 2 erro(s) de cálculo ou memória e foi interrompida.");
}

// The second worker's start hook throws, so start fails partway. Every changed signal records the
// CPU sentence, which shows the order of what the user saw.
TEST(StressStatusLine, AStartThatFailsAndAStartThatIsUnderWay) {
    EngineOnHand hand;
    StressTestOptions options = hand.options();
    options.beforeWorkerStart = [](int index) {
        if (index == 1)
            throw std::runtime_error("Resource temporarily unavailable");
    };
    StressTestService engine(8, options);
    QStringList shown;
    QObject::connect(&engine, &StressTestService::changed,
                     [&] { shown.append(stressStatusText(engine, StressTarget::cpu)); });
    // Unlike the other starts here, this one passes true and 3, 3.
    test::runTask(engine.start(milliseconds(15000), true, 3, 3));
    ASSERT_EQ(engine.state(), StressTestState::error);
    ASSERT_FALSE(shown.isEmpty());
    // Before the failure, the first sentence emitted is the preparing one, so the page shows
    // progress before workers start.
    EXPECT_EQ(shown.first(), "Preparando a carga controlada…");
    // The exception's message is quoted inside the failure sentence, with a full stop added.
    EXPECT_EQ(stressStatusText(engine, StressTarget::cpu),
              "Não foi possível iniciar: Resource temporarily unavailable.");
}

// Percent rounds to a whole number (97.5 gives 98), temperature keeps one decimal (71.26 gives
// 71.3), and watts keep one decimal for the draw but round the limit (169.6 gives 170). With no
// limit, the "/ limit" part is dropped. Any missing reading gives "Indisponível".
TEST(StressNumberFormats, PercentTemperatureAndWattsWithDecimalPoints) {
    EXPECT_EQ(stressPercent(97.5), "98%");
    EXPECT_EQ(stressPercent(0.0), "0%");
    EXPECT_EQ(stressTemperature(71.26), "71.3 °C");
    EXPECT_EQ(stressTemperature(54.0), "54.0 °C");
    EXPECT_EQ(stressWatts(151.2, 170.0), "151.2 W / 170 W");
    EXPECT_EQ(stressWatts(88.04, 169.6), "88.0 W / 170 W");
    EXPECT_EQ(stressWatts(88.04, std::nullopt), "88.0 W");
    for (const QString &missing : {stressPercent(std::nullopt), stressTemperature(std::nullopt),
                                   stressWatts(std::nullopt, 170.0)})
        EXPECT_EQ(missing, "Indisponível");
}

// A GPU engine host that runs every load it is asked for.
class RunningGpuHost : public platform::MethodChannel {
public:
    // Reports running for every method except "stop", and echoes back the intensity it was asked
    // for.
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override {
        co_return QVariantMap{{QStringLiteral("running"), method != QLatin1String("stop")},
                              {QStringLiteral("intensity"), arguments.value(QStringLiteral("intensity"))}};
    }
};

// A GPU host without a Direct3D adapter: the run goes on with the fallback scene.
class AdapterlessGpuHost : public platform::MethodChannel {
public:
    // Each call reports not running, at intensity 0, with an error text; the controller turns that
    // text into the fallback message checked at 262.
    QCoro::Task<QVariant> invoke(QString, QVariantMap) override {
        co_return QVariantMap{{QStringLiteral("running"), false},
                              {QStringLiteral("intensity"), 0},
                              {QStringLiteral("error"), QStringLiteral("sem adaptador")}};
    }
};

// A run controller whose runs the test drives: samples it hands in, a confirmation that says yes, a GPU host
// that runs, workers that report nothing, the engine's clock and the frame clock in the test's hands.
struct VerdictRun {
    // The snapshot every sample call returns. Tests change it in place and then force a sample.
    StressSensorSnapshot full;
    // The frame clock is kept apart from the engine clock, so frame windows can be placed without
    // moving the run's elapsed time.
    std::shared_ptr<milliseconds> frameNow = std::make_shared<milliseconds>(0);
    EngineOnHand hand;
    HardwareInventoryController inventory{{}, {}, {}};
    std::unique_ptr<StressRunController> run;

    explicit VerdictRun(
        StressTarget target, std::optional<double> startTemperature,
        std::shared_ptr<platform::MethodChannel> gpuHost = std::make_shared<RunningGpuHost>()) {
        StressRunJobs jobs;
        // Captures this, so a VerdictRun must stay where it was built; the tests only ever build
        // it in place.
        jobs.sample = [this](bool) -> QCoro::Task<StressSensorSnapshot> { co_return full; };
        jobs.confirm = [](StressConfirmation) -> QCoro::Task<bool> { co_return true; };
        jobs.gpu = NativeGpuStressService(std::move(gpuHost));
        StressRunOptions options;
        // A 24-hour period puts every timed sample outside a test, so samples come only from
        // sampleSensors.
        options.lightSamplePeriod = options.fullSamplePeriod = std::chrono::hours(24);
        options.frameClock = [clock = frameNow] { return *clock; };
        options.engine = hand.options();
        // Clearing each batch's metrics means workers add no blocks or errors; counts come only
        // from handleWorkerProgress.
        options.engine.afterBatch = [](int, StressBatchMetrics &batch) { batch = {}; };
        options.engine.workerTiming.reportInterval = std::chrono::hours(24);
        run = std::make_unique<StressRunController>(std::move(jobs), 4, options, &inventory);
        run->setTarget(target);
        (target == StressTarget::cpu ? full.cpuTemperatureC : full.gpuTemperatureC) = startTemperature;
        test::runTask(run->start());
    }
    // Writes the target's temperature field, then forces a full sample so the controller records
    // it as a peak candidate.
    void sampleTemperature(std::optional<double> celsius) {
        (run->target() == StressTarget::cpu ? full.cpuTemperatureC : full.gpuTemperatureC) = celsius;
        test::runTask(run->sampleSensors(true));
    }
    // One frame-rate window of `fps` frames in one second, after 3 s of run time.
    void frameWindow(int fps) {
        *hand.now = milliseconds(3000);
        // The engine reads the moved clock only on its own tick, so the window must wait until
        // elapsed reaches 3 s or it would fall before that mark.
        ASSERT_TRUE(test::waitUntil([&] { return run->engine().elapsed() >= milliseconds(3000); }));
        const milliseconds start = *frameNow;
        *frameNow = start + milliseconds(500);
        // fps − 1 frames land halfway through and the last lands exactly one second after start,
        // closing a window with fps frames; for 45 that is 44 frames at 0.5 s and one at 1.0 s,
        // read as "FPS mínimo observado: 45.0".
        for (int i = 0; i < fps - 1; ++i)
            run->countGpuFrame();
        *frameNow = start + milliseconds(1000);
        run->countGpuFrame();
    }
    void finish() { hand.finish(run->engine()); }
};

struct VerdictCase {
    const char *name;
    StressTarget target;
    std::optional<double> startTemperature;
    std::optional<double> runTemperature; // a full sample during the run
    qint64 blocks;                        // verified blocks reported during the run
    int fps;                              // one frame-rate window after 3 s; 0: none
    // keepRunning leaves the run going, complete moves the clock past its end, and stop ends it
    // through the controller.
    enum { keepRunning, complete, stop } end;
    QString text;
    QString icon;
    QRgb colour;
};

TEST(StressVerdict, TextIconAndColourFollowTheRunAndItsTarget) {
    // Worked cases. A CPU run with no blocks verified completes with the flask and neutral colour,
    // not success. Without a run sample, the peak is the start temperature (60.0). The GPU rise is
    // 68.44 − 60 = 8.44, shown as +8.4.
    const VerdictCase cases[] = {
        {"cpu completes with a peak", StressTarget::cpu, 60.0, 71.26, 4000, 0, VerdictCase::complete,
         "Triagem curta concluída com 4000 blocos conferidos e 0 erros de cálculo/memória. Pico térmico de 71.3 °C. "
         "Isso não substitui um teste longo de bancada.",
         "check_circle", VynTheme::success},
        {"cpu completes without temperature", StressTarget::cpu, {}, {}, 12, 0, VerdictCase::complete,
         "Triagem curta concluída com 12 blocos conferidos e 0 erros de cálculo/memória. Sem leitura térmica, a "
         "parte de temperatura ficou inconclusiva. Isso não substitui um teste longo de bancada.",
         "check_circle", VynTheme::success},
        {"cpu completes with nothing verified", StressTarget::cpu, 60.0, {}, 0, 0, VerdictCase::complete,
         "Triagem curta concluída com 0 blocos conferidos e 0 erros de cálculo/memória. Pico térmico de 60.0 °C. "
         "Isso não substitui um teste longo de bancada.",
         "science", VynTheme::strongBorder},
        {"cpu running", StressTarget::cpu, 60.0, 64.06, 40, 0, VerdictCase::keepRunning,
         "Teste em andamento. Pico térmico até agora: 64.1 °C. 40 blocos verificados na fase PONTO FLUTUANTE; 0 "
         "erros.",
         "science", VynTheme::strongBorder},
        {"gpu running without temperature", StressTarget::gpu, {}, {}, 0, 0, VerdictCase::keepRunning,
         "Teste em andamento sem leitura térmica disponível. O motor Direct3D 11 executa carga computacional "
         "nativa; FPS e sensores continuam sendo acompanhados.",
         "science", VynTheme::strongBorder},
        {"gpu completes without temperature", StressTarget::gpu, {}, {}, 0, 0, VerdictCase::complete,
         "Carga Direct3D concluída sem travamento detectado, mas sem leitura térmica. O resultado é inconclusivo "
         "para temperatura e não certifica a GPU.",
         "science", VynTheme::strongBorder},
        {"gpu completes with peak, rise and minimum fps", StressTarget::gpu, 60.0, 68.44, 0, 45,
         VerdictCase::complete,
         "Carga Direct3D curta concluída sem interrupção. Pico de 68.4 °C (+8.4 °C). FPS mínimo observado: 45.0. O "
         "resultado é uma triagem rápida e não substitui um teste longo de bancada.",
         "check_circle", VynTheme::success},
        {"stopped", StressTarget::cpu, 60.0, {}, 10, 0, VerdictCase::stop,
         "Teste interrompido antes do fim; não há dados suficientes para avaliar estabilidade.", "science",
         VynTheme::strongBorder},
    };
    for (const VerdictCase &c : cases) {
        // A fresh controller per case, so no peak, count or frame window carries over.
        VerdictRun r(c.target, c.startTemperature);
        ASSERT_EQ(r.run->engine().state(), StressTestState::running) << c.name;
        // Without a run temperature, the peak stays at whatever the start sample held.
        if (c.runTemperature)
            r.sampleTemperature(c.runTemperature);
        // Reports blocks with 0 errors, so the engine stays running rather than going to error.
        if (c.blocks > 0)
            r.run->engine().handleWorkerProgress({qint64(1), qint64(100), c.blocks, qint64(0), qint64(200)});
        if (c.fps > 0)
            r.frameWindow(c.fps);
        if (c.end == VerdictCase::complete)
            r.finish();
        else if (c.end == VerdictCase::stop)
            r.run->stop();
        // Read after the run has ended or while it is still running, as the case asks.
        const StressVerdict verdict = stressVerdict(*r.run);
        EXPECT_EQ(verdict.text, c.text) << c.name;
        EXPECT_EQ(verdict.icon, c.icon) << c.name;
        EXPECT_EQ(verdict.color, c.colour) << c.name;
    }
}

TEST(StressVerdict, AMessageIsTheVerdictInTheWarningColour) {
    VerdictRun r(StressTarget::cpu, 60.0);
    // Seen only at the next sample, which the following line forces. Battery power ends the run as
    // stopped.
    r.full.onBatteryPower = true;
    test::runTask(r.run->sampleSensors(true));
    ASSERT_EQ(r.run->engine().state(), StressTestState::stopped);
    const StressVerdict verdict = stressVerdict(*r.run);
    EXPECT_EQ(verdict.text, "Teste encerrado: o computador passou a usar a bateria. Conecte a fonte antes de tentar "
                            "novamente.");
    EXPECT_EQ(verdict.icon, "warning_amber");
    EXPECT_EQ(verdict.color, VynTheme::warning);
}

// A verification mismatch ends the run in the engine's error: its sentence is the verdict, with the warning
// icon in the warning colour, never the flask of a run still to be judged.
TEST(StressVerdict, AMismatchEndsTheRunWithTheWarningIcon) {
    VerdictRun r(StressTarget::cpu, 60.0);
    r.run->engine().handleWorkerProgress({qint64(2), qint64(10), qint64(1), qint64(2), qint64(20)});
    ASSERT_EQ(r.run->engine().state(), StressTestState::error);
    // The error comes from the engine, not from a safety message, so the verdict must take the
    // engine's sentence.
    ASSERT_FALSE(r.run->safetyMessage().has_value());
    const StressVerdict verdict = stressVerdict(*r.run);
    EXPECT_EQ(verdict.text, "A carga encontrou 2 erro(s) de cálculo ou memória e foi interrompida.");
    EXPECT_EQ(verdict.icon, "warning_amber");
    EXPECT_EQ(verdict.color, VynTheme::warning);
    // An error verdict carries no note.
    EXPECT_TRUE(verdict.note.isEmpty());
}

// A GPU run on the fallback scene shows the fallback as its verdict while it runs; once it completes, the
// completed-run verdict takes its place, judged as any completed run, and the fallback stays as the note.
TEST(StressVerdict, AFallbackRunThatCompletesShowsTheCompletedVerdictAndKeepsTheFallbackAsANote) {
    const QString fallback = "Direct3D indisponível: sem adaptador. A visualização leve continua ativa.";
    const struct {
        std::optional<double> startTemperature;
        std::optional<double> runTemperature;
        QString text;
        QString icon;
        QRgb colour;
    } cases[] = {
        {60.0, 68.44,
         "Carga Direct3D curta concluída sem interrupção. Pico de 68.4 °C (+8.4 °C). O resultado é uma "
         "triagem "
         "rápida e não substitui um teste longo de bancada.",
         "check_circle", VynTheme::success},
        {{},
         {},
         "Carga Direct3D concluída sem travamento detectado, mas sem leitura térmica. O resultado é "
         "inconclusivo "
         "para temperatura e não certifica a GPU.",
         "science",
         VynTheme::strongBorder},
    };
    for (const auto &c : cases) {
        VerdictRun r(StressTarget::gpu, c.startTemperature, std::make_shared<AdapterlessGpuHost>());
        ASSERT_EQ(r.run->engine().state(), StressTestState::running);
        // The host's failure sets the safety message at start, while the engine itself keeps
        // running.
        ASSERT_EQ(r.run->safetyMessage(), fallback);
        const StressVerdict running = stressVerdict(*r.run);
        EXPECT_EQ(running.text, fallback);
        EXPECT_EQ(running.icon, "warning_amber");
        EXPECT_EQ(running.color, VynTheme::warning);

        if (c.runTemperature)
            r.sampleTemperature(c.runTemperature);
        r.finish();
        ASSERT_EQ(r.run->engine().state(), StressTestState::completed);
        const StressVerdict completed = stressVerdict(*r.run);
        EXPECT_EQ(completed.text, c.text);
        EXPECT_EQ(completed.icon, c.icon);
        EXPECT_EQ(completed.color, c.colour);
        // After completion the fallback moves from the verdict text to the note.
        EXPECT_EQ(completed.note, fallback);
    }
}

TEST(StressConfirmationText, BodyNamesTheProfileTheLimitsAndTheDuration) {
    // The BOM profile at 70 gives a CPU ramp of about 75% of logical processors, reduced at 80 °C
    // and stopped at 85 °C.
    StressConfirmation cpu{StressTarget::cpu, StressLoadProfile::forRating(QStringLiteral("BOM"), 70), false,
                           milliseconds(60000)};
    EXPECT_EQ(stressConfirmationTitle(cpu), "Revisar teste de CPU");
    EXPECT_EQ(stressConfirmationBody(cpu),
              "Perfil BOM: rampa de CPU com limite aproximado de 75% dos processadores lógicos disponíveis.\n\nA "
              "carga será reduzida a 80 °C e encerrada a 85 °C.\n\nDuração máxima desta execução: 60 segundos. "
              "Salve trabalhos abertos, mantenha a ventilação livre e pare imediatamente se notar cheiro, ruído "
              "anormal, artefatos ou travamentos. Nenhum teste de carga pode garantir risco zero.");
    // The default profile gives the GPU up to 92%, reduced at 75 °C and stopped at 80 °C.
    StressConfirmation gpu{StressTarget::gpu, StressLoadProfile::defaultProfile(), false, milliseconds(15000)};
    EXPECT_EQ(stressConfirmationTitle(gpu), "Revisar teste de GPU");
    EXPECT_TRUE(stressConfirmationBody(gpu).startsWith(
        "Teste gráfico nativo: usa carga computacional Direct3D 11 em ciclos curtos, enquanto a interface mede FPS "
        "e telemetria. A intensidade começa progressivamente e pode chegar a 92%.\n\nA carga será reduzida a 75 °C "
        "e encerrada a 80 °C.\n\nDuração máxima desta execução: 15 segundos."));
    // Restricted mode adds the missing-temperature paragraph. The new 20-second duration appears
    // both there and in the maximum-duration line.
    gpu.restricted = true;
    gpu.duration = milliseconds(20000);
    EXPECT_TRUE(stressConfirmationBody(gpu).contains(
        "\n\nA temperatura não está disponível. O modo restrito limitará o teste a 20 segundos e reduzirá a carga "
        "máxima.\n\nDuração máxima desta execução: 20 segundos."));
}

// The caption card's three lines and the mesh layers the canvas draws, by what the preview shows.
TEST(StressPreviewCaption, NamesWhatRunsAndItsLiveFigure) {
    struct Case {
        const char *name;
        StressPreviewState state;
        QString kind;
        QString figure;
        QString detail; // empty: hidden
        int meshLayers;
    };
    // Builds a state that sets only running and target, leaving every other field at its default.
    const auto state = [](bool running, StressTarget target) {
        StressPreviewState s;
        s.running = running;
        s.target = target;
        return s;
    };
    StressPreviewState fallback3 = state(true, StressTarget::gpu);
    fallback3.visualLevel = 3;
    fallback3.fps = 47.25;
    // Copied from fallback3 so only nativeActive and intensity differ; the caption changes but the
    // canvas still draws 3 mesh layers.
    StressPreviewState native70 = fallback3;
    native70.nativeActive = true;
    native70.nativeIntensity = 70;
    StressPreviewState measuring = state(true, StressTarget::gpu);
    StressPreviewState cpuLoaded = state(true, StressTarget::cpu);
    // 73.6 rounds to "74% CPU", and memoryPattern is worded as "PADRÕES DE MEMÓRIA".
    cpuLoaded.cpuLoad = 73.6;
    cpuLoaded.phase = StressWorkloadPhase::memoryPattern;
    StressPreviewState gpuIdle = state(false, StressTarget::gpu);
    // An idle GPU still shows its last FPS, 58.04 as "58.0 FPS".
    gpuIdle.fps = 58.04;
    // CPU states draw no mesh layers. A GPU that is still measuring draws 1 layer (~28 thousand
    // triangles), and visual level 3 draws 3 (~85 thousand).
    const Case cases[] = {
        {"idle cpu", state(false, StressTarget::cpu), "FORMAÇÃO DE PARTÍCULAS", "V · Y · N", "", 0},
        {"idle gpu", gpuIdle, "GPU PRONTA PARA TESTE", "58.0 FPS", "", 0},
        {"cpu measuring", state(true, StressTarget::cpu), "VYN · CARGA VERIFICÁVEL", "MEDINDO CPU…",
         "INTEIROS + CACHE", 0},
        {"cpu loaded", cpuLoaded, "VYN · CARGA VERIFICÁVEL", "74% CPU", "PADRÕES DE MEMÓRIA", 0},
        {"gpu measuring", measuring, "RENDERIZAÇÃO DE FALLBACK", "MEDINDO FPS…",
         "~28 MIL TRIÂNGULOS/QUADRO · FALLBACK", 1},
        {"fallback level 3", fallback3, "RENDERIZAÇÃO DE FALLBACK", "47.3 FPS", "~85 MIL TRIÂNGULOS/QUADRO · FALLBACK",
         3},
        {"native 70", native70, "DIRECT3D 11 · CARGA NATIVA", "47.3 FPS", "DIRECT3D 11 · INTENSIDADE 70%", 3},
    };
    StressPreview preview(std::chrono::hours(1));
    preview.resize(600, 300);
    preview.show();
    // Found by object name; the loop then reads its VynText children as kind, figure and detail,
    // in order.
    QWidget *caption = preview.findChild<QWidget *>("stress-preview-caption");
    ASSERT_NE(caption, nullptr);
    for (const Case &c : cases) {
        preview.present(c.state);
        const QList<VynText *> lines = caption->findChildren<VynText *>();
        ASSERT_EQ(lines.size(), 3) << c.name;
        EXPECT_EQ(lines[0]->text(), c.kind) << c.name;
        EXPECT_EQ(lines[1]->text(), c.figure) << c.name;
        // The figure line keeps the same object name for every case, CPU ones included.
        EXPECT_EQ(lines[1]->objectName(), "gpu-stress-fps");
        EXPECT_EQ(lines[2]->isVisibleTo(&preview), !c.detail.isEmpty()) << c.name;
        if (!c.detail.isEmpty()) {
            EXPECT_EQ(lines[2]->text(), c.detail) << c.name;
        }
        // Grabbing forces a paint, so lastMeshLayers reflects the state just presented.
        preview.canvas()->grab();
        EXPECT_EQ(preview.canvas()->lastMeshLayers(), c.meshLayers) << c.name;
        // The preview animates exactly while the presented state is running.
        EXPECT_EQ(preview.isAnimating(), c.state.running) << c.name;
    }
}

// An idle preview does not animate; choosing the other target still repaints it at once.
TEST(StressPreviewCaption, ChangingTheTargetWhileIdleRepaintsAtOnce) {
    StressPreview preview(std::chrono::hours(1));
    preview.resize(600, 300);
    preview.show();
    StressLoadCanvas *canvas = preview.canvas();
    // Waits for the first paint after showing, so the count below starts from a drawn canvas.
    ASSERT_TRUE(test::waitUntil([&] { return canvas->renderedFrames() > 0; }));
    QCoreApplication::processEvents(); // the first showing's paints are done; idle paints nothing more
    const qint64 before = canvas->renderedFrames();
    StressPreviewState gpu;
    gpu.target = StressTarget::gpu;
    preview.present(gpu);
    EXPECT_FALSE(preview.isAnimating());
    // A new frame must come from the target change alone, since the preview is not animating.
    EXPECT_TRUE(test::waitUntil([&] { return canvas->renderedFrames() > before; }));
}

} // namespace
