/*
 * Tests three decision functions of the stress load control. decideSampleStep reacts to a sensor
 * sample during a run, stressStartRefusal decides whether a run may begin, and decideFrameWindow
 * moves the scene's visual level with the frame rate. Each takes a snapshot or a frame rate
 * together with a state struct and returns a decision. The tests copy counters such as
 * missingTemperatureSamples, restricted, lowFpsWindows and minimumFps from one decision into the
 * next state by hand, as a caller must between steps. Helpers build snapshots from a short
 * Reading, and states for CPU or GPU runs ten seconds in.
 */
#include "services/stress/stress_load_control.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vyn;
using std::chrono::milliseconds;

namespace {

// Fields are positional, so {{}, 80.0} sets only the GPU temperature and {60.0, {}, {}, true} sets
// a CPU temperature while on battery.
struct Reading {
    Reading(std::optional<double> c = {}, std::optional<double> g = {}, std::optional<double> load = {},
            std::optional<bool> onBattery = {})
        : cpuT(c), gpuT(g), gpuLoad(load), battery(onBattery) {}
    std::optional<double> cpuT;
    std::optional<double> gpuT;
    std::optional<double> gpuLoad;
    std::optional<bool> battery;
};

// Every other snapshot field keeps its default, so the CPU load, for one, stays empty.
StressSensorSnapshot snapshotOf(const Reading &r) {
    StressSensorSnapshot s;
    s.cpuTemperatureC = r.cpuT;
    s.gpuTemperatureC = r.gpuT;
    s.gpuLoadPercent = r.gpuLoad;
    s.onBatteryPower = r.battery;
    return s;
}

// The baseline is the CPU temperature that rises are measured from. At 80 °C, a baseline of 59
// gives a 21 °C rise, which stops the run; a baseline of 61 gives 19, which only cuts workers.
// maxCpuWorkers of 12 is the ceiling for ramps.
StressControlState cpuRun(int workers, std::optional<double> baseline = 50) {
    StressControlState s;
    s.target = StressTarget::cpu;
    s.engineRunning = true;
    s.elapsed = milliseconds(10000);
    s.activeCpuWorkers = workers;
    s.maxCpuWorkers = 12;
    s.logicalProcessors = 16;
    s.cpuBaseline = baseline;
    return s;
}

// The native engine is active at the given intensity with visual level 3, and the baseline of 60
// makes 75 °C a 15 °C rise.
StressControlState gpuRun(int intensity, std::optional<double> baseline = 60) {
    StressControlState s;
    s.target = StressTarget::gpu;
    s.engineRunning = true;
    s.elapsed = milliseconds(10000);
    s.visualLevel = 3;
    s.nativeActive = true;
    s.nativeIntensity = intensity;
    s.gpuBaseline = baseline;
    return s;
}

struct StepCase {
    const char *name;
    StressControlState state;
    Reading sample;       // the sample's own values
    Reading merged;       // after the merge with earlier samples
    bool full;
    std::optional<QString> stop;
    std::optional<int> cpuWorkers;
    std::optional<int> nativeIntensity;
    int visualLevel;
};

class SampleStep : public testing::TestWithParam<StepCase> {};

TEST_P(SampleStep, StopsBacksOffAndRampsAsTheLimitsSay) {
    const StepCase &c = GetParam();
    // The sample holds the values just read, while merged also carries older ones. The table shows
    // that only values present in the sample itself trigger heat stops and cuts; full marks a full
    // sample.
    const auto d = decideSampleStep(snapshotOf(c.sample), snapshotOf(c.merged), c.full, c.state);
    EXPECT_EQ(d.stopMessage, c.stop) << c.name;
    EXPECT_EQ(d.cpuWorkers, c.cpuWorkers) << c.name;
    EXPECT_EQ(d.nativeIntensity, c.nativeIntensity) << c.name;
    EXPECT_EQ(d.visualLevel, c.visualLevel) << c.name;
}

const QString cpu85 = QStringLiteral("Teste encerrado: a temperatura da CPU chegou a 85 °C.");
const QString cpuRise21 = QStringLiteral("Teste encerrado: a CPU aqueceu 21 °C muito rapidamente.");
const QString gpu80 = QStringLiteral("Teste encerrado: a temperatura da GPU chegou a 80 °C.");
const QString gpuRise15 = QStringLiteral("Teste encerrado: a GPU aqueceu 15 °C muito rapidamente.");
const QString battery =
    QStringLiteral("Teste encerrado: o computador passou a usar a bateria. Conecte a fonte antes de tentar novamente.");

// With 6 workers, the restricted run stops once elapsed reaches 20000 ms; at 19800 ms it still
// ramps by 4, to 10.
StressControlState restrictedAt(milliseconds elapsed) {
    auto s = cpuRun(6);
    s.restricted = true;
    s.elapsed = elapsed;
    return s;
}

// The ramp waits while cpuHoldUntil is later than elapsed (10001 against 10000) and goes ahead
// when the two are equal, taking 9 workers to 12.
StressControlState heldUntil(milliseconds until) {
    auto s = cpuRun(9);
    s.cpuHoldUntil = until;
    return s;
}

// The table shows a restricted native engine raised from 50 to 55 but never past 55, at visual
// level 2.
StressControlState gpuRestricted(int intensity) {
    auto s = gpuRun(intensity);
    s.restricted = true;
    return s;
}

// CPU rows: a fresh 85 °C stops the run. From 80 °C workers are cut, 12 to 9 and 3 to 2, with 1
// left alone. A light sample ramps by 4 up to maxCpuWorkers unless the merged temperature is hot,
// as 82 shows. GPU rows: a fresh 80 °C stops the run even from a light sample. 76 °C backs native
// intensity off (70 to 55, 45 to 35) and drops the visual level to 2. A full sample under 75
// raises it (70 to 78, 88 to 92 unless GPU load reads 90). Merged-only heat and light samples
// never raise it.
INSTANTIATE_TEST_SUITE_P(
    Table, SampleStep,
    testing::Values(
        StepCase{"cpu 85 fresh stops", cpuRun(12), {85.0}, {85.0}, true, cpu85, {}, {}, 1},
        StepCase{"cpu 84.9 fresh cuts", cpuRun(12, 70), {84.9}, {84.9}, true, {}, 9, {}, 1},
        StepCase{"cpu 85 from a light sample is stale", cpuRun(12), {}, {85.0}, false, {}, {}, {}, 1},
        StepCase{"cpu 80 rise 21 stops", cpuRun(12, 59), {80.0}, {80.0}, true, cpuRise21, {}, {}, 1},
        StepCase{"cpu 80 rise 19 cuts 12 to 9", cpuRun(12, 61), {80.0}, {80.0}, true, {}, 9, {}, 1},
        StepCase{"cpu 80 cuts 3 to 2", cpuRun(3, 61), {80.0}, {80.0}, true, {}, 2, {}, 1},
        StepCase{"cpu 80 keeps 1", cpuRun(1, 61), {80.0}, {80.0}, true, {}, {}, {}, 1},
        StepCase{"cpu 79.9 full neither cuts nor ramps", cpuRun(6), {79.9}, {79.9}, true, {}, {}, {}, 1},
        StepCase{"stale 82 on a light sample holds", cpuRun(6), {}, {82.0}, false, {}, {}, {}, 1},
        StepCase{"light sample ramps 9 by 4 up to 12", cpuRun(9), {}, {60.0}, false, {}, 12, {}, 1},
        StepCase{"light sample ramps 3 by 4", cpuRun(3), {}, {60.0}, false, {}, 7, {}, 1},
        StepCase{"ramp waits for the hold", heldUntil(milliseconds(10001)), {}, {60.0}, false, {}, {}, {}, 1},
        StepCase{"ramp at the hold", heldUntil(milliseconds(10000)), {}, {60.0}, false, {}, 12, {}, 1},
        StepCase{"battery stops", cpuRun(6), {}, {60.0, {}, {}, true}, false, battery, {}, {}, 1},
        StepCase{"restricted run stops at 20 s", restrictedAt(milliseconds(20000)), {}, {}, false,
                 QStringLiteral("Teste encerrado no limite de 20 segundos porque a temperatura não pôde ser "
                                "monitorada."),
                 {}, {}, 1},
        StepCase{"restricted run goes on at 19.8 s", restrictedAt(milliseconds(19800)), {}, {}, false, {}, 10, {}, 1},
        StepCase{"gpu 80 fresh from a light sample stops", gpuRun(70), {{}, 80.0}, {{}, 80.0}, false, gpu80, {}, {}, 3},
        StepCase{"gpu 75 rise 15 stops", gpuRun(70, 60), {{}, 75.0}, {{}, 75.0}, true, gpuRise15, {}, {}, 3},
        StepCase{"gpu 76 backs off 70 to 55", gpuRun(70, 65), {{}, 76.0}, {{}, 76.0}, false, {}, {}, 55, 2},
        StepCase{"gpu 76 backs off 45 to 35", gpuRun(45, 65), {{}, 76.0}, {{}, 76.0}, false, {}, {}, 35, 2},
        StepCase{"gpu 74.9 full raises 70 to 78", gpuRun(70), {{}, 74.9}, {{}, 74.9}, true, {}, {}, 78, 3},
        StepCase{"native 88 with load 90 stays", gpuRun(88), {}, {{}, 60.0, 90.0}, true, {}, {}, {}, 3},
        StepCase{"native 88 without load goes to 92", gpuRun(88), {}, {{}, 60.0}, true, {}, {}, 92, 3},
        StepCase{"restricted native 50 goes to 55", gpuRestricted(50), {}, {}, true, {}, {}, 55, 2},
        StepCase{"restricted native 55 stays", gpuRestricted(55), {}, {}, true, {}, {}, {}, 2},
        StepCase{"stale hot gpu is not raised", gpuRun(70), {}, {{}, 77.0}, true, {}, {}, {}, 3},
        StepCase{"light sample never raises native", gpuRun(70), {}, {{}, 60.0}, false, {}, {}, {}, 3}),
    [](const auto &info) {
        // Test parameter names may hold only letters, digits and underscores, so every other
        // character in the case name becomes an underscore.
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Elapsed is 10000 ms in these states. The cut's hold ends 8 s later, at 18000, and the ramp's
// hold ends 1 s later, at 11000. After the GPU back-off, gpuHoldAfter comes out as 5000 ms, not
// offset by elapsed.
TEST(SampleStepHolds, ACutHoldsTheRampForEightSecondsAndARampForOne) {
    auto s = cpuRun(12, 61);
    auto cut = decideSampleStep(snapshotOf({80.0}), snapshotOf({80.0}), true, s);
    EXPECT_EQ(cut.cpuHoldUntil, milliseconds(18000));
    s = cpuRun(3);
    auto ramp = decideSampleStep(snapshotOf({}), snapshotOf({60.0}), false, s);
    EXPECT_EQ(ramp.cpuHoldUntil, milliseconds(11000));
    auto backOff = decideSampleStep(snapshotOf({{}, 76.0}), snapshotOf({{}, 76.0}), false, gpuRun(70, 65));
    EXPECT_EQ(backOff.gpuHoldAfter, milliseconds(5000));
}

TEST(SampleStepHolds, ThreeFullSamplesWithoutTheTargetsTemperatureRestrictTheRun) {
    auto s = cpuRun(12);
    // Each decision's counters go back into the state, so the third full sample without a CPU
    // temperature is the one that sets restricted.
    for (int i = 1; i <= 3; ++i) {
        const auto d = decideSampleStep(snapshotOf({}), snapshotOf({}), true, s);
        EXPECT_EQ(d.restricted, i == 3) << i;
        s.missingTemperatureSamples = d.missingTemperatureSamples;
        s.restricted = d.restricted;
    }
    s.missingTemperatureSamples = 2;
    s.restricted = false;
    // A full sample that does carry a temperature resets the count from 2 to 0.
    EXPECT_EQ(decideSampleStep(snapshotOf({60.0}), snapshotOf({60.0}), true, s).missingTemperatureSamples, 0);
    // Light samples do not count.
    EXPECT_EQ(decideSampleStep(snapshotOf({}), snapshotOf({}), false, s).missingTemperatureSamples, 2);
}

TEST(SampleStepHolds, AnEngineThatIsNotRunningIsLeftAlone) {
    auto s = cpuRun(12);
    s.engineRunning = false;
    // Even a fresh 90 °C and battery power produce neither a stop nor a worker change while the
    // engine is not running.
    const auto d = decideSampleStep(snapshotOf({90.0}), snapshotOf({90.0, {}, {}, true}), true, s);
    EXPECT_FALSE(d.stopMessage);
    EXPECT_FALSE(d.cpuWorkers);
}

struct RefusalCase {
    StressTarget target;
    Reading reading;
    std::optional<double> load;
    std::optional<QString> refusal;
};

// Only the target component's own temperature counts: a start is refused at 70 °C and above for
// the CPU, at 65 °C and above for the GPU, and at 75 % CPU load and above. Battery power set to
// false is no reason to refuse.
TEST(StartRefusal, BatteryHeatAndLoadRefuseAtTheirLimits) {
    const QString hot70 = QStringLiteral("Teste não iniciado: o componente já está a 70 °C. Espere esfriar e "
                                         "verifique a ventilação.");
    const QString hot65 = QStringLiteral("Teste não iniciado: o componente já está a 65 °C. Espere esfriar e "
                                         "verifique a ventilação.");
    const QString busy75 =
        QStringLiteral("Teste não iniciado: o componente já está com 75% de uso. Feche outras cargas primeiro.");
    const RefusalCase cases[] = {
        {StressTarget::cpu, {70.0}, {}, hot70},
        {StressTarget::cpu, {69.9}, {}, {}},
        {StressTarget::gpu, {{}, 65.0}, {}, hot65},
        {StressTarget::gpu, {{}, 64.9}, {}, {}},
        {StressTarget::gpu, {90.0, 60.0}, {}, {}}, // the other component's heat does not count
        {StressTarget::cpu, {50.0}, 75.0, busy75},
        {StressTarget::cpu, {50.0}, 74.9, {}},
        {StressTarget::cpu, {{}, {}, {}, false}, {}, {}},
    };
    for (const auto &c : cases) {
        auto s = snapshotOf(c.reading);
        s.cpuLoadPercent = c.load;
        EXPECT_EQ(stressStartRefusal(s, c.target), c.refusal) << c.refusal.value_or("none").toStdString();
    }
    auto onBattery = snapshotOf({50.0, {}, {}, true});
    EXPECT_TRUE(stressStartRefusal(onBattery, StressTarget::cpu)->startsWith("Teste não iniciado: conecte"));
    // With no snapshot at all, the start is not refused.
    EXPECT_FALSE(stressStartRefusal(std::nullopt, StressTarget::cpu));
}

// From level 3, under 28 fps drops one level (never below 1), 28 to 52 keeps the level, above 52
// adds one and above 90 adds two, capped at maximumVisualLevel 6. An active native engine holds
// the level at 60 fps. A restricted run at level 1 reaches only 2 even at 120 fps, and a GPU at 75
// °C keeps level 3.
TEST(FrameWindow, TheSceneFollowsTheFrameRateWithinItsLevels) {
    StressFrameState s;
    s.elapsed = milliseconds(5000);
    s.maximumVisualLevel = 6;
    struct Case {
        double fps;
        int level;
        bool native;
        bool restricted;
        std::optional<double> gpuT;
        int expected;
    };
    const Case cases[] = {
        {27.9, 3, false, false, {}, 2}, {27.9, 1, false, false, {}, 1}, {28, 3, false, false, {}, 3},
        {52, 3, false, false, {}, 3},   {52.1, 3, false, false, {}, 4}, {90.1, 3, false, false, {}, 5},
        {90.1, 5, false, false, {}, 6}, {60, 3, true, false, {}, 3},    {120, 1, false, true, {}, 2},
        {120, 3, false, false, 75.0, 3},
    };
    for (const auto &c : cases) {
        s.visualLevel = c.level;
        s.nativeActive = c.native;
        s.restricted = c.restricted;
        s.gpuTemperatureC = c.gpuT;
        EXPECT_EQ(decideFrameWindow(c.fps, s).visualLevel, c.expected) << c.fps << " at " << c.level;
    }
}

// Low windows before 3000 ms of elapsed time are neither counted nor recorded as a minimum. From
// 3000 ms the first low window counts, and the second stops the run with the minimum kept at 10
// rather than 11. A rate of 12 fps clears the count.
TEST(FrameWindow, TwoLowWindowsAfterThreeSecondsStopTheRun) {
    StressFrameState s;
    s.visualLevel = 1;
    s.elapsed = milliseconds(2800);
    auto d = decideFrameWindow(10, s);
    EXPECT_EQ(d.lowFpsWindows, 0);
    EXPECT_FALSE(d.minimumFps);
    s.elapsed = milliseconds(3000);
    d = decideFrameWindow(10, s);
    EXPECT_EQ(d.lowFpsWindows, 1);
    EXPECT_EQ(d.minimumFps, 10.0);
    EXPECT_FALSE(d.stopMessage);
    s.lowFpsWindows = d.lowFpsWindows;
    s.minimumFps = d.minimumFps;
    d = decideFrameWindow(11, s);
    EXPECT_EQ(d.stopMessage, QStringLiteral("Teste de GPU encerrado automaticamente porque o FPS caiu demais."));
    EXPECT_EQ(d.minimumFps, 10.0);
    s.lowFpsWindows = 1;
    EXPECT_EQ(decideFrameWindow(12, s).lowFpsWindows, 0);
}

} // namespace
