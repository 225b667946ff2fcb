/*
 * Tests the startup intro screen against a HardwareInventoryController whose scan coroutine polls
 * a shared Gate every millisecond until released, then throws or returns sampleMachine. An intro
 * from build() reads the clock from clock_ and has a one-hour frame period, so frames only happen
 * when at() sets the time and calls tick(). A test builds the intro, starts the scan, moves the
 * clock and ends the scan, then reads texts, skip state, progress and layout. TearDown drops the
 * intro before ending any scan still running. The last two tests compare the circuit background's
 * repeated, kept and direct painting pixel by pixel.
 */
#include "features/shell/startup_intro.h"

#include "theme/vyn_theme.h"
#include "support/waiting.h"

#include <QAbstractButton>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vyn;
using namespace std::chrono_literals;

namespace {

// Sixteen times 1073741824 bytes of memory and 12 threads, which the ready screen shows as 12
// threads · 16 GB RAM followed by the GPU name.
HardwareInventory sampleMachine() {
    HardwareInventory inventory;
    inventory.cpuName = QStringLiteral("AMD Ryzen 5 5600");
    inventory.cpuCores = 6;
    inventory.cpuThreads = 12;
    inventory.memoryTotalBytes = 17179869184LL;
    GpuDevice gpu;
    gpu.name = QStringLiteral("NVIDIA GeForce RTX 3060");
    gpu.adapterRamBytes = 12LL << 30;
    gpu.pnpDeviceId = QStringLiteral("PCI\\VEN_10DE&DEV_2504");
    inventory.gpus = {gpu};
    inventory.gpuNames = {gpu.name};
    return inventory;
}

// A controller whose scan runs until the test lets it end, and a clock the test moves by hand.
class StartupIntroTest : public ::testing::Test {
protected:
    struct Gate {
        bool release = false;
        bool fail = false;
    };

    // The scan coroutine shares the gate by pointer, so setting its fields from the test steers a
    // scan already running; recommendations come back empty and the analysis as a fixed
    // LuaAnalysis.
    void SetUp() override {
        gate_ = std::make_shared<Gate>();
        controller_ = std::make_unique<HardwareInventoryController>(
            [gate = gate_]() -> QCoro::Task<HardwareInventory> {
                while (!gate->release)
                    co_await QCoro::sleepFor(1ms);
                if (gate->fail)
                    throw std::runtime_error("a varredura falhou");
                co_return sampleMachine();
            },
            [](const HardwareInventory &) { return QList<UpgradeRecommendation>{}; },
            [](HardwareInventory) -> QCoro::Task<LuaAnalysis> {
                co_return LuaAnalysis{70, QStringLiteral("ok")};
            });
    }

    // The intro goes first, so a scan still open ends with no screen listening, the case
    // StopsListeningWhenRemoved also covers.
    void TearDown() override {
        intro_.reset();
        endScan(false);
    }

    // Only clock and frame period are replaced; the other timings keep the program's own values,
    // which the millisecond figures in these tests rely on.
    VynStartupIntroTimings manualClock() {
        VynStartupIntroTimings timings;
        timings.clock = [this] {
            return clock_;
        };
        timings.framePeriod = 1h; // frames come from tick()
        return timings;
    }

    // Replaces any previous intro; each skip request only counts in skips_.
    VynStartupIntro &build(int width = 1280, int height = 800) {
        intro_ =
            std::make_unique<VynStartupIntro>([this] { ++skips_; }, nullptr, *controller_, manualClock());
        intro_->resize(width, height);
        intro_->show();
        return *intro_;
    }

    // Resets both gate flags and keeps the scan task, whose state must already read scanning
    // before any event runs.
    void startScan() {
        gate_->release = false;
        gate_->fail = false;
        task_.emplace(controller_->scan());
        ASSERT_EQ(controller_->state(), HardwareScanState::scanning);
    }

    // Does nothing without a started scan; otherwise it opens the gate and waits until the
    // controller leaves scanning, with fail choosing between the thrown error and the sample
    // machine.
    void endScan(bool fail) {
        if (!task_)
            return;
        gate_->fail = fail;
        gate_->release = true;
        ASSERT_TRUE(
            test::waitUntil([this] { return controller_->state() != HardwareScanState::scanning; }));
        task_.reset();
    }

    // The clock moves first so tick() computes the frame for the new time.
    void at(qint64 ms) {
        clock_ = ms;
        intro_->tick();
    }

    QAbstractButton *skipButton() const {
        return intro_->findChild<QAbstractButton *>(QStringLiteral("skip-startup-intro"));
    }

    qint64 clock_ = 0;
    int skips_ = 0;
    std::shared_ptr<Gate> gate_;
    std::unique_ptr<HardwareInventoryController> controller_;
    std::optional<QCoro::Task<void>> task_;
    std::unique_ptr<VynStartupIntro> intro_;
};

const QString idleLine = QStringLiteral("Processador  ·  GPU  ·  Memória  ·  Armazenamento");

} // namespace

TEST_F(StartupIntroTest, CarriesItsKeys) {
    VynStartupIntro &intro = build();
    EXPECT_EQ(intro.objectName(), QStringLiteral("vyn-startup-intro"));
    EXPECT_TRUE(skipButton());
    EXPECT_EQ(skipButton()->text(), QStringLiteral("CONTINUAR EM SEGUNDO PLANO"));
}

TEST_F(StartupIntroTest, TextsFollowTheScanState) {
    VynStartupIntro &intro = build();
    EXPECT_EQ(intro.statusText(), QStringLiteral("PREPARANDO LEITURA DO SISTEMA"));
    EXPECT_EQ(intro.headerText(), QStringLiteral("INICIALIZAÇÃO LOCAL"));
    EXPECT_EQ(intro.detailText(), idleLine);
    EXPECT_EQ(intro.percentText(), QStringLiteral("0%"));

    startScan();
    EXPECT_EQ(intro.statusText(), QStringLiteral("ANALISANDO O SEU PC"));
    EXPECT_EQ(intro.headerText(), QStringLiteral("INICIALIZAÇÃO LOCAL"));
    EXPECT_EQ(intro.detailText(), idleLine);

    endScan(false);
    EXPECT_EQ(intro.statusText(), QStringLiteral("HARDWARE IDENTIFICADO"));
    EXPECT_EQ(intro.headerText(), QStringLiteral("SISTEMA PRONTO"));
    EXPECT_EQ(intro.detailText(), QStringLiteral("12 threads  ·  16 GB RAM  ·  NVIDIA GeForce RTX 3060"));
}

TEST_F(StartupIntroTest, FailedScanTexts) {
    VynStartupIntro &intro = build();
    startScan();
    endScan(true);
    EXPECT_EQ(intro.statusText(), QStringLiteral("PAINEL PRONTO PARA CONTINUAR"));
    EXPECT_EQ(intro.headerText(), QStringLiteral("INICIALIZAÇÃO CONCLUÍDA"));
    EXPECT_EQ(intro.detailText(), QStringLiteral("A leitura pode ser refeita pela tela inicial."));
}

TEST_F(StartupIntroTest, SkipOnlyWhileScanningAfterTheEntranceReached072) {
    VynStartupIntro &intro = build();
    startScan();
    at(1044); // raw entrance exactly 0.72
    EXPECT_FALSE(intro.isSkipAllowed());
    EXPECT_FALSE(skipButton()->isVisible());
    EXPECT_FALSE(skipButton()->isEnabled());
    // One millisecond past 0.72 of the 1450 ms entrance, the skip opens.
    at(1045);
    EXPECT_TRUE(intro.isSkipAllowed());
    EXPECT_TRUE(skipButton()->isEnabled());
    // The button fades in over 260 ms, so at 130 ms it is about half visible.
    at(1045 + 130);
    EXPECT_NEAR(intro.skipOpacity(), 0.5, 0.01);
    EXPECT_TRUE(skipButton()->isVisible());
    at(1045 + 260);
    EXPECT_DOUBLE_EQ(intro.skipOpacity(), 1.0);
    QTest::mouseClick(skipButton(), Qt::LeftButton);
    EXPECT_EQ(skips_, 1);

    // The scan ending takes the button away: it stops taking clicks at once and fades out in 260 ms.
    clock_ = 2000;
    endScan(false);
    EXPECT_FALSE(intro.isSkipAllowed());
    EXPECT_FALSE(skipButton()->isEnabled());
    // A click on the disabled button adds no skip.
    QTest::mouseClick(skipButton(), Qt::LeftButton);
    EXPECT_EQ(skips_, 1);
    at(2130);
    EXPECT_NEAR(intro.skipOpacity(), 0.5, 0.01);
    at(2260);
    EXPECT_DOUBLE_EQ(intro.skipOpacity(), 0.0);
    EXPECT_FALSE(skipButton()->isVisible());
}

TEST_F(StartupIntroTest, ProgressHolds86WhileTheScanRunsThenEndsWithin360ms) {
    VynStartupIntro &intro = build();
    startScan();
    // Progress creeps up toward 0.86 and holds there from 6020 ms for as long as the scan runs.
    at(3010);
    EXPECT_GT(intro.progress(), 0.5);
    EXPECT_LT(intro.progress(), 0.86);
    at(6020);
    EXPECT_DOUBLE_EQ(intro.progress(), 0.86);
    EXPECT_EQ(intro.percentText(), QStringLiteral("86%"));
    at(20000);
    EXPECT_DOUBLE_EQ(intro.progress(), 0.86);
    // After the scan ends, progress runs from 0.86 to 1.0 within 360 ms of the last frame at
    // 20000.
    endScan(false);
    at(20180);
    EXPECT_GT(intro.progress(), 0.86);
    EXPECT_LT(intro.progress(), 1.0);
    at(20360);
    EXPECT_DOUBLE_EQ(intro.progress(), 1.0);
    EXPECT_EQ(intro.percentText(), QStringLiteral("100%"));
}

TEST_F(StartupIntroTest, ScanEndedBeforeTheScreenRunsTo100AndNeverOffersSkip) {
    startScan();
    endScan(false);
    VynStartupIntro &intro = build();
    // A scan already over when the screen appears gives 360 ms from 0 to 1.0, and no skip at any
    // time past the 1044 ms mark.
    at(180);
    EXPECT_GT(intro.progress(), 0.5);
    at(360);
    EXPECT_DOUBLE_EQ(intro.progress(), 1.0);
    for (qint64 t : {1100, 1500, 3000}) {
        at(t);
        EXPECT_FALSE(intro.isSkipAllowed());
        EXPECT_FALSE(skipButton()->isVisible());
    }
}

TEST_F(StartupIntroTest, ProgressNeverGoesBack) {
    VynStartupIntro &intro = build();
    startScan();
    at(4000);
    const double shown = intro.progress();
    // A failure does not pull the bar back from its shown value, nor does a new scan, and the
    // success ending at 5000 still lands on 1.0.
    endScan(true);
    at(4000);
    EXPECT_GE(intro.progress(), shown);
    // A later scan ending again does not restart from below.
    startScan();
    at(4100);
    EXPECT_GE(intro.progress(), shown);
    endScan(false);
    at(5000);
    EXPECT_DOUBLE_EQ(intro.progress(), 1.0);
}

TEST_F(StartupIntroTest, CompactBelow620) {
    struct Row {
        int width;
        bool compact;
        QSize wordmark;
        int margin;
    };
    // Width 619 is compact with a 280x112 wordmark and a 24 px margin; 620 has the 430x158
    // wordmark and a 42 px margin, each read at the end of the 1450 ms entrance.
    for (const Row &row : {Row{619, true, QSize(280, 112), 24}, Row{620, false, QSize(430, 158), 42}}) {
        VynStartupIntro &intro = build(row.width, 900);
        at(1450);
        EXPECT_EQ(intro.isCompact(), row.compact) << row.width;
        EXPECT_EQ(intro.wordmarkSize(), row.wordmark) << row.width;
        auto *status = intro.findChild<QWidget *>(QStringLiteral("startup-intro-header"));
        ASSERT_TRUE(status);
        // The margin is read as the top of the header's parent inside the intro.
        EXPECT_EQ(status->parentWidget()->geometry().top(), row.margin) << row.width;
    }
}

TEST_F(StartupIntroTest, EntranceShiftsAndFadesTheCentre) {
    VynStartupIntro &intro = build();
    auto *detail = intro.findChild<QWidget *>(QStringLiteral("startup-intro-detail"));
    ASSERT_TRUE(detail);
    // The centre is two parents above the detail line; its y drops by 18 px between entrance 0 and
    // 1.
    auto *centre = detail->parentWidget()->parentWidget();
    at(0);
    EXPECT_DOUBLE_EQ(intro.easedEntrance(), 0.0);
    const int start = centre->y();
    at(1450);
    EXPECT_DOUBLE_EQ(intro.easedEntrance(), 1.0);
    EXPECT_EQ(start - centre->y(), 18);
    at(3200 + 1600); // half way through the second ambient cycle
    EXPECT_NEAR(intro.ambientValue(), 0.5, 1e-9);
}

TEST_F(StartupIntroTest, StopsListeningWhenRemoved) {
    build();
    startScan();
    intro_.reset();
    endScan(false); // notifies with no screen left
    // Passing means no crash when the ended scan notifies after the intro is gone.
    SUCCEED();
}

TEST_F(StartupIntroTest, Screenshots) {
    const QByteArray dir = qgetenv("VYN_SCREENSHOT_DIR");
    // Palette and style sheet are saved because the dark theme goes on the whole application; the
    // last two lines put them back.
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    VynTheme::dark().apply(*qApp);
    VynStartupIntro &intro = build(1280, 800);
    startScan();
    for (qint64 t : {300, 700, 1300, 1700}) {
        at(t);
        const QImage image = intro.grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 800));
        if (!dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/intro_%1.png").arg(t));
    }
    endScan(false);
    at(1800);
    const QImage done = intro.grab().toImage();
    if (!dir.isEmpty())
        done.save(QString::fromLocal8Bit(dir) + QStringLiteral("/intro_done.png"));
    // Resized below 620 for the compact look.
    intro.resize(560, 760);
    at(2000);
    const QImage compact = intro.grab().toImage();
    if (!dir.isEmpty())
        compact.save(QString::fromLocal8Bit(dir) + QStringLiteral("/intro_compact.png"));
    // The background colour shows at the corner, between the grid lines.
    EXPECT_EQ(done.pixelColor(20, 20).rgb(), QColor::fromRgba(VynTheme::background).rgb());
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
}

TEST_F(StartupIntroTest, RealTimeSmoke) {
    // The one run on the real clock and frame timer with the program's own durations.
    QElapsedTimer elapsed;
    elapsed.start();
    // Built without manualClock, so the program's real clock and frame timer drive it.
    auto intro = std::make_unique<VynStartupIntro>([this] { ++skips_; }, nullptr, *controller_);
    intro->resize(1280, 800);
    intro->show();
    startScan();
    EXPECT_FALSE(intro->isSkipAllowed());
    ASSERT_TRUE(test::waitUntil([&] { return intro->isSkipAllowed(); }));
    // The skip cannot open before the 1044 ms entrance threshold.
    EXPECT_GE(elapsed.elapsed(), 1044);
    EXPECT_GT(intro->progress(), 0.0);
    ASSERT_TRUE(test::waitUntil([&] { return intro->skipOpacity() >= 1.0; }));
    QTest::mouseClick(intro->findChild<QAbstractButton *>(QStringLiteral("skip-startup-intro")),
                      Qt::LeftButton);
    EXPECT_EQ(skips_, 1);
    endScan(false);
    ASSERT_TRUE(test::waitUntil([&] { return intro->progress() >= 1.0; }));
}

namespace {

// The largest difference of one colour channel between two pictures of one size.
int worstDifference(const QImage &a, const QImage &b) {
    // Loops over a's dimensions only and ignores alpha, so b must be at least as large.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    return worst;
}

} // namespace

TEST(VynStartupCircuit, RepeatedGridCellGivesThePixelsOfEveryLinePainted) {
    // Sizes on, just past and just before whole cells, smaller than one cell, and the program's window.
    const QSize sizes[] = {{1380, 860}, {1280, 800}, {400, 300}, {44, 44}, {45, 45},
                           {87, 89},    {88, 132},   {30, 20},   {1, 1},   {361, 421}};
    // One tile of the grid; paintBoard repeats it, while the reference fills the background and
    // draws paintedBoard at the same opacity e.
    const QImage cell = VynStartupCircuit::gridCell();
    for (const QSize &size : sizes)
        for (const double e : {1.0, 0.5, 0.03, 0.0}) {
            QImage repeated(size, QImage::Format_ARGB32_Premultiplied);
            QImage painted(size, QImage::Format_ARGB32_Premultiplied);
            {
                QPainter painter(&repeated);
                VynStartupCircuit::paintBoard(painter, cell, size, e);
            }
            {
                QPainter painter(&painted);
                painter.fillRect(QRect(QPoint(0, 0), size), VynTheme::color(VynTheme::background));
                painter.setOpacity(e);
                painter.drawImage(0, 0, VynStartupCircuit::paintedBoard(size));
            }
            // The grid itself is the same to the pixel; blended, a span's edge may round one step apart.
            if (e == 1.0) {
                EXPECT_EQ(repeated, painted) << size.width() << "x" << size.height();
            } else if (repeated != painted) {
                EXPECT_LE(worstDifference(repeated, painted), 1)
                    << size.width() << "x" << size.height() << " at " << e;
            }
        }
}

TEST(VynStartupCircuit, KeptLayersPaintWhatTheDirectPaintingDoes) {
    const QSize size(400, 300);
    VynStartupCircuit circuit;
    // Phase and opacity pairs; kept layers may differ from direct painting by up to 3 per channel.
    for (const auto &[phase, e] : {std::pair{0.3, 0.5}, std::pair{0.8, 1.0}, std::pair{0.0, 0.1}}) {
        QImage kept(size, QImage::Format_ARGB32_Premultiplied);
        QImage direct(size, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&kept);
            circuit.paint(painter, size, phase, e);
        }
        {
            QPainter painter(&direct);
            VynStartupCircuit::paintDirect(painter, QSizeF(size), phase, e);
        }
        EXPECT_LE(worstDifference(kept, direct), 3) << phase << " " << e;
    }
}
