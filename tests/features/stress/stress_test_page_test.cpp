/*
 * Drives the stress-test page through its idle, refused, confirmed, running, stopped and completed
 * states and checks the texts, badges, icons and engine state each one shows. PageFixture builds
 * the page with a stub sampler that returns fixed snapshots from a shared Samples and counts them,
 * and with an engine clock that only the test moves. A run is started through the start button and
 * the confirmation, and is ended by advancing that clock or by a hot sample, a stop or a lost
 * focus. Plain tests cover the telemetry tiles' wrapping, the preview's border, the mesh's shape
 * and the controls row's arrangement by width.
 */
#include "features/stress/stress_test_page.h"

#include "controllers/hardware_inventory_controller.h"
#include "features/feature_test_helpers.h"
#include "support/run_task.h"
#include "features/shared/page_parts.h"
#include "features/stress/stress_preview.h"
#include "features/stress/stress_telemetry_panel.h"
#include "services/scripts/rules_machines.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vyn;
using std::chrono::milliseconds;

namespace {

// The sampler's answers: a fixed snapshot per kind, counted.
struct Samples {
    StressSensorSnapshot full;
    StressSensorSnapshot light;
    int fullCount = 0;
    int lightCount = 0;
};

// Counts the call before answering, so a test can tell how many light and full samples the page
// asked for. The shared_ptr keeps Samples alive for as long as the sampler or a pending coroutine
// holds it, even past the fixture.
QCoro::Task<StressSensorSnapshot> answer(std::shared_ptr<Samples> samples, bool full) {
    (full ? samples->fullCount : samples->lightCount)++;
    // The snapshot is returned by value, so a test that changes samples->full or samples->light
    // affects only the samples taken after that change.
    co_return full ? samples->full : samples->light;
}

// A period no test outlasts: the run's samples then come only from its start, its end and the test.
constexpr milliseconds never{std::chrono::hours(24)};

// Light and full sampling periods for one build; the fixture passes them into the run options.
struct SamplePeriods {
    milliseconds light;
    milliseconds full;
};

// The page with the engine on a clock of the test's own: a run ends only when the test moves the clock past
// its duration.
struct PageFixture : testing::Test {
    std::shared_ptr<Samples> samples = std::make_shared<Samples>();
    // Shared so that the clock lambda handed to the engine reads the same value the test advances;
    // moving *now is the only thing that makes a run reach its end.
    std::shared_ptr<milliseconds> now = std::make_shared<milliseconds>(0);
    // A controller with empty jobs, used as the hardware source whenever a test passes none.
    HardwareInventoryController inventory{{}, {}, {}};
    std::unique_ptr<StressTestPage> page;

    // By default both periods are `never`, so only the run's start, its end and deliverSample
    // produce samples, which keeps the counts and the shown values predictable.
    void build(SamplePeriods periods = {never, never}, HardwareInventoryController *source = nullptr) {
        StressRunJobs jobs = StressRunJobs::defaults();
        // The lambda captures a copy of the shared pointer, not the fixture, so the sampler never
        // refers back to `this`.
        auto s = samples;
        jobs.sample = [s](bool full) { return answer(s, full); };
        StressTestPageOptions options;
        options.run.lightSamplePeriod = periods.light;
        options.run.fullSamplePeriod = periods.full;
        // The frame window and the tick period are kept short so the FPS figure and state changes
        // show up quickly under waitUntil.
        options.run.frameWindow = milliseconds(100);
        options.run.engine.tickPeriod = milliseconds(20);
        // The engine asks this lambda for the time on every tick, so it sees a new value as soon
        // as *now moves.
        options.run.engine.clock = [clock = now] { return *clock; };
        options.logicalProcessors = 4;
        // The page takes the fixture's inventory unless a test hands in a scanned controller of
        // its own.
        page = std::make_unique<StressTestPage>(true, std::move(jobs), std::move(options),
                                                source ? source : &inventory);
        page->resize(1380, 1000);
        page->show();
    }
    // Moves the engine's clock past the end of the run and waits for its end.
    bool finishRun() {
        *now += std::chrono::minutes(5);
        return waitState(StressTestState::completed);
    }
    // Waits until the controls row took the arrangement of its width and was laid out in it.
    bool waitArranged() {
        auto *row = page->findChild<ResponsiveRow *>("stress-controls-row");
        // The first item of the row's layout is the controls column; the preview is compared
        // against it below.
        QWidget *controls = row->rowLayout()->itemAt(0)->widget();
        return test::waitUntil([&] {
            // All three must hold: the row has been laid out, its mode matches the threshold for
            // its width, and the geometry follows that mode (same top as the preview only when
            // side by side). Checking the mode alone could pass before the layout has moved the
            // widgets.
            return row->width() > 0 && row->isSideBySide() == (row->width() >= StressTestPageOptions::sideBySideFrom) &&
                   (controls->y() == page->preview()->y()) == row->isSideBySide();
        });
    }
    // One sample of the given kind, delivered as the sampler's timer would.
    void deliverSample(bool full) { test::runTask(run().sampleSensors(full)); }
    StressRunController &run() { return page->controller(); }
    QString textOf(const char *key) { return page->findChild<QLabel *>(key)->text(); }
    void click(const char *key) {
        auto *button = page->findChild<QPushButton *>(key);
        // ASSERT inside a void helper only returns from the helper, but the failure is still
        // recorded against the test.
        ASSERT_TRUE(button) << key;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Starts a run through the start button and the confirmation.
    void startAndConfirm() {
        click("start-stress-test");
        // The confirmation shows up only after the start's pre-check sample, so the test waits for
        // it instead of clicking at once.
        ASSERT_TRUE(test::waitUntil([&] { return page->findChild<QPushButton *>("confirm-stress-test"); }));
        QTest::mouseClick(page->findChild<QPushButton *>("confirm-stress-test"), Qt::LeftButton);
    }
    bool waitState(StressTestState state, int ms = 10000) {
        // Polls the engine's state for up to ms milliseconds, 10 s by default, and returns false
        // on timeout.
        return test::waitUntil([&] { return run().engine().state() == state; }, ms);
    }
};

TEST_F(PageFixture, BeforeAnyRunTheScreenShowsItsIdleTexts) {
    build();
    EXPECT_TRUE(test::showsText(page.get(), "Teste o PC por até 1 minuto com proteção progressiva."));
    EXPECT_EQ(textOf("stress-status"), "Pronto. Escolha a duração e inicie quando quiser.");
    EXPECT_EQ(textOf("stress-remaining"), "60s");
    EXPECT_EQ(page->findChild<VynStatusBadge *>("stress-sensor-badge")->label(), "LENDO SENSORES");
    EXPECT_EQ(page->findChild<VynStatusBadge *>("stress-load-profile")->label().toStdString(),
              "PADRÃO SEGURO · ALVO CPU 75%");
    EXPECT_EQ(textOf("stress-verdict"),
              "Inicie a triagem verificável de CPU ou a carga Direct3D de GPU separadamente.");
    EXPECT_EQ(page->findChild<QLabel *>("stress-verdict-icon")->property("iconName").toString(), "science");
    EXPECT_EQ(textOf("gpu-stress-fps"), "V · Y · N");
    // No sample has been shown yet, so each of the five tiles keeps "Indisponível" in its last
    // label, the one that holds the value.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("stress-tile-%1").arg(i))->findChildren<QLabel *>().last()->text(),
                  "Indisponível");
}

TEST_F(PageFixture, ARefusedStartShowsItsMessageAndStartsNothing) {
    struct Case {
        std::optional<bool> battery;
        std::optional<double> cpuT;
        std::optional<double> cpuLoad;
        QString message;
    };
    // Each case trips exactly one pre-check with the other two values harmless: on battery; 70 °C
    // with 10% load; 75% load at 50 °C.
    const Case cases[] = {
        {true, 50.0, 10.0, "Teste não iniciado: conecte o computador à tomada. Carga sustentada na bateria aumenta "
                           "calor e desgaste."},
        {false, 70.0, 10.0, "Teste não iniciado: o componente já está a 70 °C. Espere esfriar e verifique a "
                            "ventilação."},
        {false, 50.0, 75.0, "Teste não iniciado: o componente já está com 75% de uso. Feche outras cargas primeiro."},
    };
    // One page serves all three cases, which also checks that a refused start leaves the page
    // ready for the next click.
    build();
    for (const Case &c : cases) {
        // All three fields are set again for every case, so nothing left over from the previous
        // case decides the refusal.
        samples->full.onBatteryPower = c.battery;
        samples->full.cpuTemperatureC = c.cpuT;
        samples->full.cpuLoadPercent = c.cpuLoad;
        click("start-stress-test");
        ASSERT_TRUE(test::waitUntil([&] { return textOf("stress-status") == c.message; })) << c.message.toStdString();
        EXPECT_EQ(textOf("stress-verdict"), c.message);
        EXPECT_EQ(page->findChild<QLabel *>("stress-verdict-icon")->property("iconName").toString(), "warning_amber");
        EXPECT_EQ(run().engine().state(), StressTestState::idle);
        // A refusal never gets as far as the confirmation dialog.
        EXPECT_FALSE(page->findChild<QPushButton *>("confirm-stress-test"));
    }
}

TEST_F(PageFixture, CancellingTheConfirmationStartsNothingAndRestrictsWithoutTemperature) {
    // The full snapshot carries no CPU temperature here, and the confirmation warns that
    // restricted mode caps the run at 20 s.
    build();
    click("start-stress-test");
    ASSERT_TRUE(test::waitUntil([&] { return page->findChild<QPushButton *>("cancel-stress-test"); }));
    const QString body = page->findChild<QLabel *>("stress-confirmation-text")->text();
    EXPECT_TRUE(body.contains("O modo restrito limitará o teste a 20 segundos")) << body.toStdString();
    EXPECT_TRUE(body.contains("Duração máxima desta execução: 20 segundos.")) << body.toStdString();
    QTest::mouseClick(page->findChild<QPushButton *>("cancel-stress-test"), Qt::LeftButton);
    // Cancelling ends the preparing phase; the page then goes back to its idle status text.
    ASSERT_TRUE(test::waitUntil([&] { return !run().isPreparing(); }));
    EXPECT_EQ(run().engine().state(), StressTestState::idle);
    EXPECT_EQ(textOf("stress-status"), "Pronto. Escolha a duração e inicie quando quiser.");
}

// The screen can go while its confirmation is open (the program ends, the shell drops it): nothing starts
// and nothing of the waiting start is left behind.
TEST_F(PageFixture, ClosingTheScreenWhileItsConfirmationIsOpenStartsNothingAndKeepsNothing) {
    // A temperature is given so the start passes its pre-checks and reaches the confirmation.
    samples->full.cpuTemperatureC = 55.0;
    build();
    click("start-stress-test");
    ASSERT_TRUE(test::waitUntil([&] { return page->findChild<QPushButton *>("confirm-stress-test"); }));
    ASSERT_TRUE(run().isPreparing());
    QPointer<QWidget> dialog = page->findChild<QWidget *>("stress-confirmation");
    ASSERT_TRUE(dialog);
    // Destroying the page destroys the dialog it owns, and the QPointer clears itself.
    page.reset();
    EXPECT_FALSE(dialog);
    // The waiting start ends once the dialog is gone; the leak check at exit sees whether it did.
    test::drainEvents();
    // Light samples are taken only once a run has begun, so a count of zero shows that no run
    // started.
    EXPECT_EQ(samples->lightCount, 0) << "no run started";
}

TEST_F(PageFixture, ACpuRunCompletesWithTheSampledLoadAndAHotSampleStopsTheNext) {
    samples->full.cpuTemperatureC = 55.0;
    samples->full.cpuLoadPercent = 12.0;
    samples->light.cpuLoadPercent = 64.0;
    build();
    // A short run of 4 s; finishRun later moves the clock far past it.
    run().setSelectedDuration(milliseconds(4000));
    startAndConfirm();
    ASSERT_TRUE(waitState(StressTestState::running));
    // The light sample taken as the run starts shows the load over the full sample of the pre-checks.
    ASSERT_TRUE(test::waitUntil([&] { return textOf("gpu-stress-fps") == "64% CPU"; }))
        << textOf("gpu-stress-fps").toStdString();
    // Only the fixed prefix, 43 characters long, is compared, because the peak temperature follows
    // it.
    EXPECT_EQ(textOf("stress-verdict").left(43), "Teste em andamento. Pico térmico até agora:");
    // A full sample's own load replaces it.
    deliverSample(true);
    EXPECT_EQ(textOf("gpu-stress-fps"), "12% CPU");
    // A light sample brings back its own load, 64%, in place of the full sample's 12%.
    deliverSample(false);
    EXPECT_EQ(textOf("gpu-stress-fps"), "64% CPU");
    // A run counts as passed only with work its workers verified.
    ASSERT_TRUE(test::waitUntil([&] { return run().engine().verifiedBlocks() > 0; }));
    ASSERT_TRUE(finishRun());
    // Once a run completes, every worker thread has been taken down.
    EXPECT_TRUE(run().engine().workerNames().isEmpty());
    EXPECT_TRUE(textOf("stress-status").startsWith("Triagem concluída: ")) << textOf("stress-status").toStdString();
    EXPECT_EQ(page->findChild<QLabel *>("stress-verdict-icon")->property("iconName").toString(), "check_circle");

    // The second run lasts 15 s, so only the hot sample can end it early; it ends as stopped, not
    // completed.
    run().setSelectedDuration(milliseconds(15000));
    startAndConfirm();
    ASSERT_TRUE(waitState(StressTestState::running));
    // 85 °C crosses the CPU limit, and the next full sample stops the run with a message giving
    // that temperature.
    samples->full.cpuTemperatureC = 85.0;
    deliverSample(true);
    ASSERT_TRUE(waitState(StressTestState::stopped));
    EXPECT_EQ(textOf("stress-status"), "Teste encerrado: a temperatura da CPU chegou a 85 °C.");
    EXPECT_TRUE(run().engine().workerNames().isEmpty());
}

TEST_F(PageFixture, WhileARunGoesOnBothSamplersKeepSamplingAndStopWithIt) {
    samples->full.cpuTemperatureC = 55.0;
    // Periods of 10 and 20 ms are short enough that several timer-driven samples of each kind
    // arrive while the test waits.
    build({milliseconds(10), milliseconds(20)});
    run().setSelectedDuration(milliseconds(15000));
    startAndConfirm();
    ASSERT_TRUE(waitState(StressTestState::running));
    const int light = samples->lightCount;
    const int full = samples->fullCount;
    // Three more samples of each kind after the start show that both timers keep firing rather
    // than sampling once.
    ASSERT_TRUE(test::waitUntil([&] { return samples->lightCount >= light + 3 && samples->fullCount >= full + 3; }));
    EXPECT_TRUE(run().isMonitoring());
    // Stopping the run also stops both samplers; isMonitoring turns false once the engine is
    // stopped.
    run().stop();
    ASSERT_TRUE(waitState(StressTestState::stopped));
    EXPECT_FALSE(run().isMonitoring());
}

// A Ryzen 5 5600 beside a GeForce RTX 3060 with 32 GiB: rated "FORTE".
HardwareInventory strongMachine() {
    return test::rulesMachine(QStringLiteral("ryzen5600_rtx3060_32gb"));
}

// In the program the profile comes from the scan: its label is a text made at run time, not a literal, and
// the confirmed run keeps it through its start, its samples and its stop.
TEST_F(PageFixture, AConfirmedRunKeepsTheProfileOfTheScannedMachine) {
    // The scan job returns the strong machine; the recommendation and analysis jobs return empty
    // results.
    HardwareInventoryController scanned([]() -> QCoro::Task<HardwareInventory> { co_return strongMachine(); },
                                        [](const HardwareInventory &) { return QList<UpgradeRecommendation>(); },
                                        [](HardwareInventory) -> QCoro::Task<LuaAnalysis> { co_return {}; });
    // The scan runs to its end before the page is built, so the page reads the scanned inventory
    // from the start.
    test::runTask(scanned.scan());
    ASSERT_TRUE(scanned.inventory());
    samples->full.cpuTemperatureC = 55.0;
    build({milliseconds(10), milliseconds(20)}, &scanned);
    const auto *badge = page->findChild<VynStatusBadge *>("stress-load-profile");
    // The badge shows the profile in mixed case, while shownProfile().label keeps the upper-case
    // form "FORTE".
    EXPECT_EQ(badge->text().toStdString(), "Forte · alvo CPU 75%");
    run().setSelectedDuration(milliseconds(15000));
    startAndConfirm();
    ASSERT_TRUE(waitState(StressTestState::running));
    EXPECT_EQ(run().shownProfile().label.toStdString(), "FORTE");
    const int light = samples->lightCount;
    const int full = samples->fullCount;
    // Two more samples of each kind give the samples a chance to change the profile; the badge
    // must stay the same through them.
    ASSERT_TRUE(test::waitUntil([&] { return samples->lightCount >= light + 2 && samples->fullCount >= full + 2; }));
    EXPECT_EQ(badge->text().toStdString(), "Forte · alvo CPU 75%");
    click("stop-stress-test");
    ASSERT_TRUE(waitState(StressTestState::stopped));
    EXPECT_EQ(badge->text().toStdString(), "Forte · alvo CPU 75%");
    EXPECT_EQ(run().shownProfile().label.toStdString(), "FORTE");
}

TEST_F(PageFixture, LeavingThePageOrTheApplicationStopsTheRun) {
    samples->full.cpuTemperatureC = 55.0;
    build();
    // Way 0 deactivates the page; way 1 reports the application as inactive. Both must stop the
    // run the same way.
    for (int way = 0; way < 2; ++way) {
        run().setSelectedDuration(milliseconds(15000));
        startAndConfirm();
        ASSERT_TRUE(waitState(StressTestState::running));
        ASSERT_FALSE(run().engine().workerNames().isEmpty());
        if (way == 0)
            page->setActive(false);
        else
            run().applicationStateChanged(Qt::ApplicationInactive);
        ASSERT_TRUE(waitState(StressTestState::stopped));
        EXPECT_TRUE(run().engine().workerNames().isEmpty());
        EXPECT_FALSE(run().isMonitoring());
        EXPECT_EQ(textOf("stress-status"), "Teste interrompido com segurança.");
        // The page is made active again so the next iteration, or any later step, can start a new
        // run.
        page->setActive(true);
    }
}

TEST_F(PageFixture, AGpuRunWithoutTheNativeEngineRendersTheFallbackAndMeasuresItsFrames) {
    samples->full.gpuTemperatureC = 50.0;
    build();
    // On this engine's setup the GPU run uses the fallback renderer, and its safety message starts
    // with "Direct3D indisponível (".
    click("stress-target-gpu");
    run().setSelectedDuration(milliseconds(3000));
    startAndConfirm();
    ASSERT_TRUE(waitState(StressTestState::running));
    // The FPS figure comes from the frames the fallback canvas renders within the frame window.
    ASSERT_TRUE(test::waitUntil([&] { return run().fps() > 0; }));
    StressLoadCanvas *canvas = page->preview()->canvas();
    EXPECT_GT(canvas->renderedFrames(), 0);
    EXPECT_GE(canvas->lastMeshLayers(), 1);
    EXPECT_TRUE(run().safetyMessage()->startsWith("Direct3D indisponível (")) << run().safetyMessage()->toStdString();
    EXPECT_TRUE(textOf("gpu-stress-fps").endsWith(" FPS"));
    const QString fallback = *run().safetyMessage();
    // While the run goes on, the fallback message fills the verdict.
    EXPECT_EQ(textOf("stress-verdict"), fallback);
    ASSERT_TRUE(finishRun());
    // Completed: the completed-run verdict with its own icon and colour, the fallback a note beside it.
    EXPECT_TRUE(test::waitUntil([&] { return textOf("stress-verdict") != fallback; }));
    EXPECT_TRUE(textOf("stress-verdict")
                    .startsWith("Carga Direct3D curta concluída sem interrupção. Pico de 50.0 °C"))
        << textOf("stress-verdict").toStdString();
    EXPECT_EQ(page->findChild<QLabel *>("stress-verdict-icon")->property("iconName").toString(),
              "check_circle");
    // The fallback message moves to its own note beside the completed verdict and stays visible.
    auto *note = page->findChild<QLabel *>("stress-fallback-note");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), fallback);
}

// A chip is a choice, not a switch: tapping the chip already chosen leaves it chosen.
TEST_F(PageFixture, TheChipOfTheChosenTargetAndDurationStaysSelectedWhateverIsTapped) {
    build();
    struct Tap {
        const char *key;
        StressTarget target;
        int seconds;
    };
    // The sequence taps chosen chips again, switches target with the duration kept and changes
    // duration with the target kept; each step lists the state expected after the tap.
    const Tap taps[] = {
        {"stress-target-cpu", StressTarget::cpu, 60},   {"stress-duration-60", StressTarget::cpu, 60},
        {"stress-target-gpu", StressTarget::gpu, 60},   {"stress-target-gpu", StressTarget::gpu, 60},
        {"stress-duration-15", StressTarget::gpu, 15},  {"stress-duration-15", StressTarget::gpu, 15},
        {"stress-target-cpu", StressTarget::cpu, 15},
    };
    const auto checked = [&](const QString &key) { return page->findChild<QPushButton *>(key)->isChecked(); };
    for (const Tap &tap : taps) {
        click(tap.key);
        EXPECT_EQ(run().target(), tap.target) << tap.key;
        EXPECT_EQ(run().selectedDuration(), std::chrono::seconds(tap.seconds)) << tap.key;
        EXPECT_EQ(checked("stress-target-cpu"), tap.target == StressTarget::cpu) << tap.key;
        EXPECT_EQ(checked("stress-target-gpu"), tap.target == StressTarget::gpu) << tap.key;
        // Exactly one duration chip is checked after every tap.
        for (const int seconds : {15, 30, 60})
            EXPECT_EQ(checked(QStringLiteral("stress-duration-%1").arg(seconds)), seconds == tap.seconds)
                << tap.key << " " << seconds;
    }
}

// The tiles wrap by the width they have inside the panel: five a row from 680, else two, each (width − (columns
// − 1) × 8) ÷ columns wide.
TEST(StressTelemetryTiles, FivePerRowFromSixHundredEightyOfTheirOwnWidthElseTwo) {
    StressTelemetryPanel panel;
    panel.show();
    QWidget *tiles = panel.findChild<QWidget *>("stress-tiles");
    ASSERT_NE(tiles, nullptr);
    // 500 comes after 900, which checks that the tiles also go back from five columns to two.
    for (const int inner : {679, 680, 900, 500}) {
        // The panel width that leaves `inner` for the tiles, whatever its padding.
        int outer = inner + 36;
        panel.resize(outer, 600);
        ASSERT_TRUE(test::waitUntil([&] { return tiles->width() > 0 && panel.width() == outer; }));
        outer += inner - tiles->width();
        panel.resize(outer, 600);
        ASSERT_TRUE(test::waitUntil([&] { return tiles->width() == inner; })) << inner;
        // 679 and 500 give two columns; 680 and 900 give five.
        const int columns = inner >= 680 ? 5 : 2;
        ASSERT_TRUE(test::waitUntil([&] { return panel.columns() == columns; })) << inner;
        QWidget *first = panel.findChild<QWidget *>("stress-tile-0");
        // Worked example: inner 680 with 5 columns gives (680 − 32) ÷ 5 = 129 in integer division;
        // inner 500 with 2 columns gives (500 − 8) ÷ 2 = 246. A difference of one pixel is allowed
        // for rounding in the layout.
        ASSERT_TRUE(test::waitUntil([&] { return std::abs(first->width() - (inner - (columns - 1) * 8) / columns) <= 1; }))
            << inner << " tile " << first->width();
    }
}

// The canvas fills the panel inside its 1 px border and rounded corners: the border shows dark orange while a
// run goes on and the normal border colour otherwise.
TEST(StressPreviewFrame, ThePanelBorderFramesTheCanvasAndMarksARun) {
    StressPreview preview;
    preview.resize(600, 300);
    preview.show();
    // A tolerance of 3 per channel allows for antialiasing where the border is drawn.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    for (const bool running : {true, false}) {
        StressPreviewState state;
        state.running = running;
        state.target = StressTarget::gpu;
        preview.present(state);
        // The expected colour depends on whether the state presented is a running one.
        const QColor border = running ? QColor(0xFFAA6048) : VynTheme::color(VynTheme::border);
        QImage image;
        // Repaints happen after present returns, so the test grabs again until the midpoints of
        // all four edges of the 600 × 300 widget match the border.
        const bool framed = test::waitUntil([&] {
            image = preview.grab().toImage();
            return near(image.pixelColor(0, 150), border) && near(image.pixelColor(300, 0), border) &&
                   near(image.pixelColor(599, 150), border) && near(image.pixelColor(300, 299), border);
        });
        EXPECT_TRUE(framed) << running << " left " << image.pixelColor(0, 150).name().toStdString() << " top "
                            << image.pixelColor(300, 0).name().toStdString();
        // Outside the rounded corner nothing of the canvas is drawn.
        EXPECT_EQ(image.pixelColor(0, 0).alpha() == 0 || !near(image.pixelColor(0, 0), image.pixelColor(20, 20)),
                  true);
    }
}

TEST(StressMeshShape, NinetyBySixtyRowsOfVerticesAndTheirTriangles) {
    const StressMesh &mesh = stressMesh();
    EXPECT_EQ(mesh.vertices.size(), 90 * 160);
    // 28302 is two triangles for each of the 89 × 159 cells between a grid of 90 rows of 160
    // vertices.
    ASSERT_EQ(mesh.triangles.size(), 28302);
    // The first two triangles split the first cell along its diagonal, which pins down the vertex
    // order.
    EXPECT_EQ(mesh.triangles[0], (std::array<int, 3>{0, 160, 1}));
    EXPECT_EQ(mesh.triangles[1], (std::array<int, 3>{1, 160, 161}));
    EXPECT_EQ(vynFormationPoints().size(), 292);
}

// The controls stand beside the preview, 4 to 6 and aligned at the top, from 820 of content width on, and
// above it below that.
TEST_F(PageFixture, TheControlsStandBesideThePreviewOnWideWindowsAndAboveItOnNarrowOnes) {
    build();
    auto *row = page->findChild<ResponsiveRow *>("stress-controls-row");
    ASSERT_NE(row, nullptr);
    QWidget *controls = row->rowLayout()->itemAt(0)->widget();
    QWidget *preview = page->preview();
    // Widths on both sides of the threshold, 1024 and 700 among them, are tried from widest to
    // narrowest on one page.
    for (const int width : {1920, 1366, 1024, 700}) {
        page->resize(width, 900);
        const bool wide = width >= 1024; // the page's margins take the rest below 820 of content
        ASSERT_TRUE(waitArranged()) << width;
        EXPECT_EQ(row->isSideBySide(), wide) << width << " row " << row->width();
        if (row->isSideBySide()) {
            EXPECT_EQ(controls->y(), preview->y()) << width;
            EXPECT_LT(controls->geometry().right(), preview->x()) << width;
            // The controls take about four parts to the preview's six, with a tolerance of 0.05 on
            // the ratio.
            EXPECT_NEAR(double(controls->width()) / preview->width(), 4.0 / 6.0, 0.05) << width;
        } else {
            // When stacked, the controls end above the preview's top.
            EXPECT_LT(controls->geometry().bottom(), preview->y()) << width;
        }
    }
}

// Grabs the page idle, running, finished and in a GPU run at three window sizes when VYN_SCREENSHOT_DIR is set.
TEST_F(PageFixture, Screenshots) {
    const QString dir = qEnvironmentVariable("VYN_SCREENSHOT_DIR");
    // Without the variable the test is skipped rather than failed.
    if (dir.isEmpty())
        GTEST_SKIP();
    VynTheme::dark().apply(*qApp);
    samples->full.cpuTemperatureC = 58.4;
    samples->full.cpuLoadPercent = 9.0;
    samples->light.cpuLoadPercent = 71.0;
    build();
    const QSize sizes[] = {{1920, 1080}, {1366, 768}, {1024, 700}};
    // Each state is saved at all three sizes as stress-<name>-<width>.png, each after the row has
    // arranged itself for that width.
    const auto grab = [&](const QString &name) {
        for (const QSize &size : sizes) {
            page->resize(size);
            EXPECT_TRUE(waitArranged());
            page->grab().save(QDir(dir).filePath(
                QStringLiteral("stress-%1-%2.png").arg(name).arg(size.width())));
        }
    };
    grab("idle");
    run().setSelectedDuration(milliseconds(2000));
    click("start-stress-test");
    ASSERT_TRUE(test::waitUntil([&] { return page->findChild<QPushButton *>("confirm-stress-test"); }));
    grab("confirmation");
    QTest::mouseClick(page->findChild<QPushButton *>("confirm-stress-test"), Qt::LeftButton);
    ASSERT_TRUE(waitState(StressTestState::running));
    // The shot waits for the first light sample so the running screen shows a sampled load.
    ASSERT_TRUE(test::waitUntil([&] { return samples->lightCount > 0; }));
    // The grab happens only after waitUntilStill returns for the page.
    ASSERT_TRUE(test::waitUntilStill(page.get()));
    grab("running");
    ASSERT_TRUE(finishRun());
    ASSERT_TRUE(test::waitUntilStill(page.get()));
    grab("finished");
    // A GPU temperature is given so the GPU run passes its pre-checks.
    samples->full.gpuTemperatureC = 61.0;
    click("stress-target-gpu");
    startAndConfirm();
    ASSERT_TRUE(waitState(StressTestState::running));
    ASSERT_TRUE(test::waitUntil([&] { return run().fps() > 0; }));
    grab("gpu-running");
    ASSERT_TRUE(finishRun());
    ASSERT_TRUE(test::waitUntilStill(page.get()));
    grab("gpu-finished");
}

} // namespace
