/*
 * Drives the whole technical centre page over the StandInSession. Its machine and workbench jobs
 * run the real services against scripted PowerShell and nvidia-smi, and environment variables
 * choose the machine, delays, elevation answer and child processes. Tests click buttons by object
 * name, wait on the controller's and workbench's state, then check the shown text, badges, copied
 * reports and logged script runs. TearDown deactivates the page and waits until sampling, loading
 * and workbench work have ended before destroying it. One test also destroys the page mid-run and
 * checks that its processes and script folder are gone.
 */
#include "features/technical_centre/technical_center_page.h"

#include "features/feature_test_helpers.h"
#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_test_support.h"
#include "services/stress/stress_monitor_service.h"
#include "theme/vyn_theme.h"
#include "services/technician/standin_session.h"
#include "services/technician/technical_machine_service.h"
#include "services/technician/technician_toolkit_service.h"
#include "support/living_processes.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_status_badge.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace vyn {
namespace {

using namespace std::chrono_literals;

// The system temporary folder before each test gives the stand-in one of its own: the pictures grabbed are
// kept there.
const QString systemTemporaryFolder = QDir::tempPath();

// The page on the stand-in PowerShell and nvidia-smi with the default machine, the clipboard recorded.
class TechnicalCenterPageTest : public test::StandInSession {
protected:
    // The environment is set before the page is built, so the page's first jobs already use the
    // scripted nvidia-smi.
    void SetUp() override {
        StandInSession::SetUp();
        // VYN_TOOLS_DIR is joined to the tool name at compile time.
        environment_.set("VYN_NVIDIA_SMI", QByteArray(VYN_TOOLS_DIR "/vyn-nvidia-smi"));
        makePage();
    }

    // Kept apart from SetUp so that a test which destroys the page can build a new one.
    void makePage() {
        TechnicianToolkitSettings settings;
        settings.memoryProgressPeriod = 5ms;
        TechnicalCenterOptions options;
        options.jobs = TechnicalCentreJobs::fromServices(TechnicalMachineService(20s), StressMonitorService(8s));
        options.workbenchJobs = WorkbenchJobs::fromService(TechnicianToolkitService(settings));
        // A 50 ms sample period keeps the sensors view updating within the test's waits.
        options.periods.samplePeriod = 50ms;
        // Copies go to copied_ instead of the clipboard, so each test can compare the exact text.
        options.copyText = [this](const QString &text) { copied_.append(text); };
        page_ = std::make_unique<TechnicalCenterPage>(std::move(options));
        page_->resize(1380, 900);
        page_->show();
    }

    // Nothing may still wait on a child process when the page goes.
    void TearDown() override {
        // page_ is already null when a test destroyed it itself.
        if (page_) {
            page_->setActive(false);
            EXPECT_TRUE(test::waitUntil([&] {
                return !page_->controller().isSampling() && !page_->controller().isLoading() &&
                       !page_->workbench().isBusy();
            }));
        }
        // Destroyed before the base TearDown, so the session's environment outlives the page's
        // last job.
        page_.reset();
        StandInSession::TearDown();
    }

    // The disk tests need administrator rights: the elevated machine.
    void useElevatedMachine() { useDefaultMachineWith("administrator"); }

    // The default machine's answers with those of `machine` over them, in a machine folder of this test.
    void useDefaultMachineWith(const char *machine) {
        // The default machine's files are copied first, and the named machine's files then replace
        // any with the same relative path.
        const QString target = dir_.filePath(QStringLiteral("machine"));
        for (const char *layer : {"default", machine}) {
            const QDir source(QStringLiteral(VYN_TEST_FIXTURES "/machines/") + QLatin1String(layer));
            QDirIterator files(source.path(), QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                const QString copy = QDir(target).filePath(source.relativeFilePath(file));
                // Creates the subfolder that a nested file needs before copying it.
                ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
                // QFile::copy does not overwrite an existing file, so the default layer's copy is
                // removed first.
                QFile::remove(copy);
                ASSERT_TRUE(QFile::copy(file, copy)) << copy.toStdString();
            }
        }
        // Each later reading uses the merged folder.
        environment_.set("VYN_STANDIN_MACHINE", target.toLocal8Bit());
    }

    template <typename T = QAbstractButton> T *find(const QString &key) {
        // Pending rebuilds run first, so a button added by the last click can be found; findChild
        // gives null when none matches.
        test::settle();
        return page_->findChild<T *>(key);
    }

    void click(const QString &key) {
        QAbstractButton *button = find(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        // Asserting enabled makes a disabled button fail the test, instead of a click that is
        // silently ignored.
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
    }

    void waitReport() {
        ASSERT_TRUE(test::waitUntil([&] { return page_->controller().report().has_value(); }));
    }

    std::unique_ptr<TechnicalCenterPage> page_;
    QStringList copied_;
};

TEST_F(TechnicalCenterPageTest, ShowsTheDefaultMachineAndCopiesItsReport) {
    // Before activation, the page only invites a reading.
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Inicie a leitura para montar o inventário técnico.")));
    // Activation starts the first reading. The scan button shows COLETANDO and stays disabled
    // until a report exists, then reads ATUALIZAR LEITURA.
    page_->setActive(true);
    EXPECT_EQ(find(QStringLiteral("scan-technical-center"))->text(), QStringLiteral("COLETANDO…"));
    EXPECT_FALSE(find(QStringLiteral("scan-technical-center"))->isEnabled());
    waitReport();
    EXPECT_EQ(find(QStringLiteral("scan-technical-center"))->text(), QStringLiteral("ATUALIZAR LEITURA"));
    // The snapshot arrives apart from the report, so it is awaited before copying.
    ASSERT_TRUE(test::waitUntil([&] { return page_->controller().snapshot().has_value(); }));
    click(QStringLiteral("copy-technical-report"));
    ASSERT_EQ(copied_.size(), 1);
    EXPECT_EQ(copied_[0], page_->controller().report()->toText());
    EXPECT_TRUE(copied_[0].startsWith(QStringLiteral("VYN CORE · RELATÓRIO TÉCNICO")));

    click(QStringLiteral("technical-view-sensors"));
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Sensores em tempo real")));
    // Deactivating must stop the sampling timer.
    page_->setActive(false);
    EXPECT_FALSE(page_->controller().isTimerRunning());
}

// The AMD desktop names its memory slots once per channel and has a USB disk; the laptop's drives have no
// physical disk, so Windows gives their media and state in its own English words. The screens and the copied
// report word each in Portuguese, and name every module apart. With VYN_SCREENSHOT_DIR set, the inventory and
// the disks of each machine are saved there as pictures.
TEST_F(TechnicalCenterPageTest, ShowsEachModuleAndDiskOfThePcInItsOwnWords) {
    struct Case {
        const char *machine;
        QStringList labels;   // inventory lines, as the screen writes their labels
        QStringList disks;    // disk cards: the line under the name
        QStringList badges;   // disk cards: the state, as the badge writes it
        QStringList reported; // lines of the copied report
    };
    const Case cases[] = {
        {"desktop-amd",
         {QStringLiteral("MÓDULO DIMM 0 · P0 CHANNEL A"), QStringLiteral("MÓDULO DIMM 1 · P0 CHANNEL A"),
          QStringLiteral("MÓDULO DIMM 0 · P0 CHANNEL B"), QStringLiteral("MÓDULO DIMM 1 · P0 CHANNEL B")},
         {QStringLiteral("2.0 TB · HDD · USB"), QStringLiteral("1.0 TB · SSD · NVMe"),
          QStringLiteral("480 GB · SSD · SATA")},
         {QStringLiteral("Saudável · ok")},
         {QStringLiteral("Módulo DIMM 1 · P0 CHANNEL B: 8 GB · DDR4 · 3200 MHz · Corsair CMK16GX4M2E3200C16"),
          QStringLiteral("WD Elements 25A3 · 2.0 TB · saudável · OK")}},
        {"laptop",
         {QStringLiteral("MÓDULO DIMM A"), QStringLiteral("MÓDULO DIMM B")},
         {QStringLiteral("512 GB · disco fixo · SCSI"), QStringLiteral("1.0 TB · disco fixo · IDE")},
         {QStringLiteral("Ok · ok"), QStringLiteral("Falha prevista")},
         {QStringLiteral("ST1000LM035-1RK172 · 1.0 TB · falha prevista · falha prevista")}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.machine);
        // The machine is changed between readings; the next reading picks up the new variable.
        environment_.set("VYN_STANDIN_MACHINE", each.machine);
        copied_.clear();
        // The first case's reading starts on activation. Later cases need the scan button, since
        // the page is already active, and loading must begin on the click itself.
        if (&each == cases) {
            page_->setActive(true); // the first reading starts as the centre is shown
        } else {
            click(QStringLiteral("scan-technical-center"));
            ASSERT_TRUE(page_->controller().isLoading());
        }
        ASSERT_TRUE(test::waitUntil([&] { return !page_->controller().isLoading(); }));
        ASSERT_TRUE(page_->controller().report().has_value());
        click(QStringLiteral("technical-view-overview"));
        for (const QString &label : each.labels)
            EXPECT_TRUE(test::showsText(page_.get(), label)) << label.toStdString();
        click(QStringLiteral("copy-technical-report"));
        ASSERT_EQ(copied_.size(), 1);
        for (const QString &line : each.reported)
            EXPECT_TRUE(copied_[0].split(QLatin1Char('\n')).contains(line)) << line.toStdString();
        const QString shots = qEnvironmentVariable("VYN_SCREENSHOT_DIR");
        // Does nothing unless VYN_SCREENSHOT_DIR is set, so by default the test saves no pictures.
        const auto grab = [&](const char *view) {
            if (shots.isEmpty())
                return;
            VynTheme::dark().apply(*qApp);
            QTest::qWait(100); // the panels settle their looks over a few frames
            page_->grab().save(QDir(shots).filePath(QStringLiteral("technical-%1-%2.png").arg(QLatin1String(each.machine), QLatin1String(view))));
        };
        grab("overview");

        click(QStringLiteral("technical-view-stability"));
        for (const QString &line : each.disks)
            EXPECT_TRUE(test::showsText(page_.get(), line)) << line.toStdString();
        for (const QString &badge : each.badges)
            EXPECT_TRUE(test::showsBadge(page_.get(), badge)) << badge.toStdString();
        // The English words Windows gives for media and health must never reach the copied report.
        for (const char *english : {"hard disk media", "Healthy", "HEALTHY", "Pred Fail", "PRED FAIL"})
            EXPECT_FALSE(copied_[0].contains(QLatin1String(english))) << english;
        grab("disks");
    }
}

// The workbench's script tests run with the program's time-outs (up to 30 minutes): destroying the centre in the
// middle of one must end its script and what the script started at once, and delete its folder.
TEST_F(TechnicalCenterPageTest, DestroyedInTheMiddleOfAWorkbenchTestEndsItsChildrenAndItsScriptFolder) {
    // The disk scan needs administrator rights, so every run below uses the elevated machine.
    ASSERT_NO_FATAL_FAILURE(useElevatedMachine());
    const QList<std::pair<QString, QString>> tests = {
        {QStringLiteral("workbench-section-disks"), QStringLiteral("volume-scan-C:")},
        {QStringLiteral("workbench-section-security"), QStringLiteral("run-security-quick-scan")},
        {QStringLiteral("workbench-section-network"), QStringLiteral("run-network-test")},
    };
    for (const auto &[section, button] : tests) {
        SCOPED_TRACE(button.toStdString());
        // Each iteration after the first rebuilds the page, since the previous one destroyed it.
        if (!page_)
            makePage();
        // Cleared so that the reading and the workbench triage run without sleeping or spawning
        // marked children.
        environment_.unset("VYN_STANDIN_SLEEP_MS");
        environment_.unset("VYN_STANDIN_GRANDCHILD");
        environment_.unset("VYN_TEST_TREE");
        page_->setActive(true);
        waitReport();
        click(QStringLiteral("technical-view-workbench"));
        ASSERT_TRUE(test::waitUntil([&] { return page_->workbench().report().has_value(); }));
        // The wait below confirms that the sampler has really stopped.
        page_->setActive(false); // no sampler left to tell apart from the test's children
        ASSERT_TRUE(test::waitUntil([&] { return !page_->controller().isSampling(); }));

        // A unique marker per iteration counts only this test's processes.
        const QByteArray marker = "workbench-teardown-" + test::uniqueProcessMarker();
        // A 120-second sleep keeps the script running when the page goes; the grandchild flag
        // makes the script start a process of its own.
        environment_.set("VYN_STANDIN_SLEEP_MS", "120000");
        environment_.set("VYN_STANDIN_GRANDCHILD", "1");
        environment_.set("VYN_TEST_TREE", marker);
        click(section);
        click(button);
        ASSERT_TRUE(page_->workbench().isTestRunning());
        // At least two marked processes, the script and what it started, must exist before the
        // page is destroyed.
        ASSERT_TRUE(test::waitUntil([&] { return test::livingProcessesMarked(marker).size() >= 2; }));

        // Destroys the page while the test is still running; no TearDown wait applies here.
        page_.reset();
        EXPECT_TRUE(test::waitUntil([&] { return test::livingProcessesMarked(marker).isEmpty(); }))
            << test::livingProcessesMarked(marker).size() << " children left";
        // The script's temporary folder must be deleted too.
        EXPECT_TRUE(test::waitUntil([&] { return temporaryEntries().isEmpty(); }))
            << temporaryEntries().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(TechnicalCenterPageTest, ARefusedRelaunchFromTheWorkbenchSaysTheElevationWasCancelled) {
    // The session answers any elevation request with a refusal.
    environment_.set("VYN_STANDIN_ELEVATION", "refuse");
    page_->setActive(true);
    waitReport();
    WorkbenchController &bench = page_->workbench();
    click(QStringLiteral("technical-view-workbench"));
    ASSERT_TRUE(test::waitUntil([&] { return bench.report().has_value() && !bench.isScanning(); }));
    // Without administrator rights, the disks section offers the relaunch button.
    ASSERT_FALSE(bench.report()->isAdministrator);
    click(QStringLiteral("workbench-section-disks"));
    // Lets the section switch rebuild before the relaunch button is looked up.
    QTest::qWait(0);
    click(QStringLiteral("relaunch-workbench-admin"));
    VynNotificationHost *notifications = VynNotificationHost::of(page_.get());
    ASSERT_TRUE(test::waitUntil([&] { return notifications->isShowing(); }));
    EXPECT_EQ(notifications->currentMessage(),
              QStringLiteral("Não foi possível abrir: A elevação administrativa foi cancelada."));
    // Exactly one logged run carries -Verb RunAs: the refused relaunch is tried once and not
    // repeated.
    const QList<QJsonObject> runs = logEntries();
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                            [](const QJsonObject &run) {
                                return run.value(QLatin1String("script")).toString().contains(QLatin1String("-Verb RunAs"));
                            }),
              1);
}

// A PC protected by another antivirus: Defender answers in passive mode. The workbench reads it as not
// available, keeps the registered providers, offers no Defender scan and explains why.
TEST_F(TechnicalCenterPageTest, ADefenderInPassiveModeBesideAnotherAntivirusIsExplainedAndNotScanned) {
    ASSERT_NO_FATAL_FAILURE(useDefaultMachineWith("defender-passive"));
    page_->setActive(true);
    waitReport();
    WorkbenchController &bench = page_->workbench();
    click(QStringLiteral("technical-view-workbench"));
    ASSERT_TRUE(test::waitUntil([&] { return bench.report().has_value() && !bench.isScanning(); }));
    ASSERT_FALSE(bench.error()) << bench.error()->toStdString();
    EXPECT_FALSE(bench.report()->security.defenderAvailable);
    const QString providers = QStringLiteral("Windows Defender + Avast Antivirus");

    // The panel that holds the text, such as a module's card.
    const auto panelOf = [&](const QString &text) {
        // Walks up from the label to the nearest VynPanel; null if no label has the text or none
        // of its ancestors is a panel.
        VynPanel *panel = nullptr;
        for (QWidget *above = test::labelWithText(page_.get(), text); above && !panel; above = above->parentWidget())
            panel = qobject_cast<VynPanel *>(above);
        return panel;
    };
    VynPanel *card = panelOf(QStringLiteral("VYN Proteção"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(test::showsText(card, providers));
    ASSERT_NE(card->findChild<VynStatusBadge *>(), nullptr);
    // Passive mode is shown as not tested, not as a pass or a failure.
    EXPECT_EQ(card->findChild<VynStatusBadge *>()->label(), QStringLiteral("NÃO TESTADO"));
    // Grabbed in the program's own theme, as the technician sees it.
    VynTheme::dark().apply(*qApp);
    // Saved under the system temporary folder, read before the session set its own, so the
    // pictures outlive the test.
    const QDir shots(QDir(systemTemporaryFolder).filePath(QStringLiteral("vyn-technical-shots")));
    QDir().mkpath(shots.path());
    // Waits until the page stops repainting, so the picture shows its settled look.
    ASSERT_TRUE(test::waitUntilStill(page_.get()));
    EXPECT_TRUE(page_->grab().save(shots.filePath(QStringLiteral("tc-workbench-defender-passive-overview.png"))));

    click(QStringLiteral("workbench-section-security"));
    EXPECT_TRUE(test::showsText(page_.get(), QStringLiteral("Microsoft Defender indisponível ou em modo passivo")));
    VynPanel *protection = panelOf(QStringLiteral("Proteção instalada no Windows"));
    ASSERT_NE(protection, nullptr);
    EXPECT_TRUE(test::showsText(protection, providers));
    ASSERT_NE(protection->findChild<VynStatusBadge *>(), nullptr);
    EXPECT_EQ(protection->findChild<VynStatusBadge *>()->label(), QStringLiteral("NÃO TESTADO"));
    const QAbstractButton *scan = find(QStringLiteral("run-security-quick-scan"));
    ASSERT_NE(scan, nullptr);
    // With Defender unavailable, the quick scan cannot be started.
    EXPECT_FALSE(scan->isEnabled());
    ASSERT_TRUE(test::waitUntilStill(page_.get()));
    EXPECT_TRUE(page_->grab().save(shots.filePath(QStringLiteral("tc-workbench-defender-passive-security.png"))));
}

TEST_F(TechnicalCenterPageTest, WorkbenchRunsEveryTestThroughTheStandInAndKeepsItsResult) {
    ASSERT_NO_FATAL_FAILURE(useElevatedMachine());
    page_->setActive(true);
    waitReport();
    WorkbenchController &bench = page_->workbench();
    EXPECT_FALSE(bench.isScanning()); // no triage before the view is selected
    click(QStringLiteral("technical-view-workbench"));
    // Selecting the view starts the triage at once.
    EXPECT_TRUE(bench.isScanning());
    ASSERT_TRUE(test::waitUntil([&] { return bench.report().has_value() && !bench.isScanning(); }));
    ASSERT_FALSE(bench.error()) << bench.error()->toStdString();

    // Two disk tests share a section; each pair is clicked in order and must end before the next
    // starts.
    const QList<std::pair<QString, QString>> tests = {
        {QStringLiteral("workbench-section-disks"), QStringLiteral("volume-scan-C:")},
        {QStringLiteral("workbench-section-disks"), QStringLiteral("volume-read-C:")},
        {QStringLiteral("workbench-section-memory"), QStringLiteral("run-quick-memory-test")},
        {QStringLiteral("workbench-section-security"), QStringLiteral("run-security-quick-scan")},
        {QStringLiteral("workbench-section-network"), QStringLiteral("run-network-test")},
    };
    for (const auto &[section, button] : tests) {
        click(section);
        // Lets the section rebuild before its button is looked up.
        QTest::qWait(0);
        click(button);
        EXPECT_TRUE(bench.isTestRunning()) << button.toStdString();
        // Each test must finish and leave no error before the next one runs.
        ASSERT_TRUE(test::waitUntil([&] { return !bench.isTestRunning(); })) << button.toStdString();
        ASSERT_FALSE(bench.error()) << button.toStdString() << ": " << bench.error()->toStdString();
    }
    QStringList keys;
    for (const auto &entry : bench.results())
        keys << entry.first;
    // Results are kept in run order, under keys of their own: volume-scan-C: is stored as
    // disk-scan-C:.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("disk-scan-C:"), QStringLiteral("disk-read-C:"), QStringLiteral("memory-quick"),
                                 QStringLiteral("security-quick"), QStringLiteral("network")}));

    click(QStringLiteral("copy-workbench-report"));
    ASSERT_EQ(copied_.size(), 1);
    // The copied text must be exactly what workbenchReportText builds from the same report and
    // results.
    EXPECT_EQ(copied_[0], workbenchReportText(*bench.report(), bench.results()));
    EXPECT_TRUE(copied_[0].startsWith(QStringLiteral("VYN CORE · LAUDO DA BANCADA")));
    EXPECT_TRUE(copied_[0].contains(QStringLiteral("[TESTES EXECUTADOS]")));

    click(QStringLiteral("technical-view-overview"));
    click(QStringLiteral("technical-view-workbench"));
    EXPECT_FALSE(bench.isScanning()); // re-entering does not rescan

    // Screenshots are taken only when VYN_SCREENSHOT_DIR is set, at three window sizes for every
    // view and workbench section.
    if (const char *folder = std::getenv("VYN_SCREENSHOT_DIR")) {
        VynTheme::dark().apply(*qApp);
        const QString names[] = {QStringLiteral("overview"), QStringLiteral("sensors"), QStringLiteral("workbench"),
                                 QStringLiteral("stability")};
        const QString sections[] = {QStringLiteral("overview"), QStringLiteral("disks"), QStringLiteral("memory"),
                                    QStringLiteral("security"), QStringLiteral("network"), QStringLiteral("manufacturer")};
        const QSize sizes[] = {{1920, 1080}, {1366, 768}, {1024, 700}};
        const QDir shots(QString::fromLocal8Bit(folder));
        // The window as seen, and the whole scrolled column of each view and workbench section.
        const auto grabColumn = [&](const QString &file) {
            // Parts added by a rebuild are shown on the next turn of the event loop; the panels settle their
            // looks and the grids their rows over a few frames.
            QWidget *body = page_->findChild<ScrollPage *>()->body();
            // A part that is hidden but was never hidden on purpose is still waiting to be shown
            // after a rebuild; parts hidden on purpose do not count.
            const auto allShown = [&] {
                for (QWidget *part : body->findChildren<QWidget *>())
                    if (part->isHidden() && !part->testAttribute(Qt::WA_WState_ExplicitShowHide))
                        return false;
                return true;
            };
            QStringList clipped;
            // Also waits until no text is clipped; any texts still clipped at the timeout are
            // named in the failure.
            EXPECT_TRUE(test::waitUntil(
                [&] { return allShown() && (clipped = test::clippedTexts(page_.get())).isEmpty(); }))
                << file.toStdString() << ": " << clipped.join(QStringLiteral("; ")).toStdString();
            // Renders the whole body on a background-filled pixmap, so the picture covers the
            // scrolled-out part as well.
            QPixmap column(body->size());
            column.fill(VynTheme::color(VynTheme::background));
            body->render(&column);
            column.save(shots.filePath(file));
        };
        for (const QSize &size : sizes) {
            page_->resize(size);
            for (const QString &name : names) {
                click(QStringLiteral("technical-view-") + name);
                ASSERT_TRUE(test::waitUntilStill(page_.get()));
                page_->grab().save(shots.filePath(QStringLiteral("tc-%1-%2.png").arg(name).arg(size.width())));
                grabColumn(QStringLiteral("tc-%1-%2-full.png").arg(name).arg(size.width()));
            }
            click(QStringLiteral("technical-view-workbench"));
            for (const QString &section : sections) {
                click(QStringLiteral("workbench-section-") + section);
                grabColumn(QStringLiteral("tc-workbench-%1-%2-full.png").arg(section).arg(size.width()));
            }
        }
    }
}

} // namespace
} // namespace vyn
