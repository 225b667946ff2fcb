// The whole program on the scripts it hands to powershell.exe, run in real PowerShell (pwsh): VYN_POWERSHELL
// is the stand-in that runs them with Windows' objects, commands and programs stubbed from the sample machine
// "default" (tests/fixtures/windows/default). The program's own window, offscreen, with its own services and
// time limits, scans the hardware, shows the dashboard, reads the machine in the technical centre while it
// samples the live telemetry, runs the workbench's triage, the integrity check and the drivers scan; each
// screen must show what the machine gave and no failure. The window is built once for the whole suite and
// each script runs once, ahead of the program's own run of it, which is answered with that run's output
// (ProgramOnPowerShell). With VYN_SCREENSHOT_DIR set, every screen is saved there as a picture.
#include "controllers/cleanup_controller.h"
#include "controllers/hardware_inventory_controller.h"
#include "features/drivers/driver_diagnostics_page.h"
#include "features/feature_test_helpers.h"
#include "features/integrity/system_integrity_page.h"
#include "features/shell/shell_destinations.h"
#include "features/shell/vyn_core_app.h"
#include "features/technical_centre/technical_center_page.h"
#include "services/scan/hardware_scanner_service.h"
#include "services/scan/technical_process_runner.h"
#include "services/stress/stress_monitor_service.h"
#include "services/technician/driver_diagnostics_service.h"
#include "services/technician/system_integrity_service.h"
#include "services/technician/technical_machine_service.h"
#include "services/technician/technician_script_protocol.h"
#include "services/technician/technician_toolkit_service.h"
#include "support/run_task.h"
#include "support/scoped_environment.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <vector>

namespace vyn {
namespace {

using namespace std::chrono_literals;

const QString pwsh = QStringLiteral(VYN_SOURCE_DIR "/build/pwsh/pwsh");
const QString windowsPowerShell =
    QStringLiteral(VYN_SOURCE_DIR "/tests/powershell/windows/vyn-windows-powershell");

// The default machine's processor and graphics board, as its Win32_Processor and Win32_VideoController give
// them.
const QString cpuName = QStringLiteral("AMD Ryzen 5 5600 6-Core Processor");
const QString gpuName = QStringLiteral("NVIDIA GeForce RTX 3060");

// The titles the screens give a failure: the technical centre's reading, the workbench's operation, the
// integrity check, the drivers scan and its Windows Update lookup; and the top bar's badge of a failed
// hardware scan.
const QStringList failureTitles = {
    QStringLiteral("Leitura técnica não concluída"), QStringLiteral("A operação não foi concluída"),
    QStringLiteral("Diagnóstico não concluído"),     QStringLiteral("Consulta não concluída"),
    QStringLiteral("Windows Update indisponível"),   hardwareScanBadgeText(HardwareScanState::error)};

// A script as the program hands it to powershell.exe: its text, and the arguments that carry it (none: the
// program writes it to a file that it names with -File).
struct HandedScript {
    QString text;
    QStringList arguments;
};

HandedScript encoded(const QString &text) {
    return {text, encodedCommandArguments(text)};
}

HandedScript inFile(const QString &text) {
    return {text, {}};
}

HandedScript telemetry(bool full) {
    return {StressMonitorService::sensorScriptForProcess(full),
            StressMonitorService::powerShellArguments(full)};
}

// The program's window on the real scripts, with a home, temporary and application-data folders of its own
// and nothing reaching the network.
//
// Every script is run once in real PowerShell before the program asks for it (keepRuns), and the stand-in
// answers the program's own run with what that run printed: the program gives each child a limit of its own
// (8 s for a telemetry sample, 25 s for the hardware scan) that PowerShell's start-up alone can exceed on a
// busy machine, and these runs have none. The stand-ins log every call a live run makes, so a script of the
// program's that was not kept shows in takeLiveCalls().
struct ProgramOnPowerShell {
    QTemporaryDir folder;
    test::ScopedEnvironment environment;
    QLocale locale; // the default locale before the program set its own
    std::unique_ptr<VynCoreShell> shell;
    int keptFiles = 0;

    ProgramOnPowerShell() {
        for (const char *name : {"home", "temp", "local", "roaming", "cache", "replay", "scripts"})
            QDir(folder.path()).mkpath(QString::fromLatin1(name));
        const auto inFolder = [this](const char *name) {
            return folder.filePath(QString::fromLatin1(name)).toLocal8Bit();
        };
        environment.set("VYN_POWERSHELL", windowsPowerShell.toLocal8Bit());
        environment.set("VYN_WINDOWS_MACHINE", "default");
        environment.unset("VYN_PWSH"); // the tree's own, checked by the tests
        environment.set("VYN_WINDOWS_REPLAY", inFolder("replay"));
        environment.set("VYN_WINDOWS_CALLS", inFolder("live-calls.jsonl"));
        environment.unset("TZ");
        // nvidia-smi is the stand-in found beside the program, on the stand-in's default machine.
        environment.set("VYN_NVIDIA_SMI", QByteArray(VYN_TOOLS_DIR "/vyn-nvidia-smi"));
        environment.set("VYN_STANDIN_MACHINE", "default");
        environment.unset("VYN_SYSFS_ROOT");
        environment.set("HOME", inFolder("home"));
        environment.set("USERPROFILE", inFolder("home"));
        environment.set("TEMP", inFolder("temp"));
        environment.set("TMPDIR", inFolder("temp"));
        environment.set("LOCALAPPDATA", inFolder("local"));
        environment.set("APPDATA", inFolder("roaming"));
        environment.set("XDG_CACHE_HOME", inFolder("cache"));
        environment.set("https_proxy", "http://127.0.0.1:9");
        environment.set("http_proxy", "http://127.0.0.1:9");
    }

    // Keeps the runs of the hardware scan and of `scripts`, then shows the window: its first frame starts the
    // hardware scan.
    void start(QList<HandedScript> scripts) {
        scripts.prepend(inFile(HardwareScannerService::scanScript()));
        keepRuns(scripts);
        const VynCoreApp application(StorePriceService(), VynStartFlags{});
        VynCoreShellOptions options;
        options.automaticUpdateCheck = false;
        shell = application.build(*qApp, options);
        shell->resize(preferredWindowSize);
        shell->show();
    }

    // Runs each script once in real PowerShell through the stand-in, side by side and with no limit but the
    // wait's, and keeps each run where the stand-in answers that script from. Each must print its answer.
    void keepRuns(const QList<HandedScript> &scripts) {
        QProcessEnvironment live = QProcessEnvironment::systemEnvironment();
        live.remove(QStringLiteral("VYN_WINDOWS_REPLAY"));
        live.remove(QStringLiteral("VYN_WINDOWS_CALLS"));
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const HandedScript &script : scripts) {
            QStringList arguments = script.arguments;
            if (arguments.isEmpty()) {
                // As the program writes it: the UTF-8 byte-order mark and the script.
                const QString path = folder.filePath(QStringLiteral("scripts/%1.ps1").arg(keptFiles++));
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("\xEF\xBB\xBF" + script.text.toUtf8());
                arguments = scriptFileArguments(path);
            }
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->setProcessEnvironment(live);
            runs.back()->start(windowsPowerShell, arguments);
        }
        for (qsizetype i = 0; i < scripts.size(); ++i) {
            QProcess &run = *runs[i];
            ASSERT_TRUE(test::waitUntil([&] { return run.state() == QProcess::NotRunning; }));
            const QByteArray output = run.readAllStandardOutput();
            const QByteArray errors = run.readAllStandardError();
            const QString marker = scripts[i].text.section(u'\n', 0, 0);
            EXPECT_TRUE(QJsonDocument::fromJson(output).isObject())
                << marker.toStdString() << " printed no answer:\n"
                << output.toStdString() << errors.toStdString();
            const QJsonObject kept{{QStringLiteral("stdout"), QString::fromUtf8(output)},
                                   {QStringLiteral("stderr"), QString::fromUtf8(errors)},
                                   {QStringLiteral("exitCode"), run.exitCode()}};
            const QByteArray key =
                QCryptographicHash::hash(scripts[i].text.toUtf8(), QCryptographicHash::Sha256);
            QFile file(
                folder.filePath(QStringLiteral("replay/") + QString::fromLatin1(key.toHex()) + ".json"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(kept).toJson());
        }
    }

    // The calls to Windows' stand-ins that scripts the program ran itself made since the last look, one JSON
    // line each.
    QString takeLiveCalls() {
        QFile file(folder.filePath(QStringLiteral("live-calls.jsonl")));
        const QString calls = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        file.remove();
        return calls;
    }

    ~ProgramOnPowerShell() {
        // The technical centre, left, stops sampling; what still runs there ends before the window goes.
        shell->goTo(destination::dashboard);
        if (shell->isPageBuilt(destination::technicalCenter)) {
            auto *centre = static_cast<TechnicalCenterPage *>(shell->screen(destination::technicalCenter));
            (void)test::waitUntil([centre] {
                return !centre->controller().isSampling() && !centre->controller().isLoading() &&
                       !centre->workbench().isBusy();
            });
        }
        shell.reset();
        test::drainEvents();
        // The first cleanup scan works in a thread of its own: it ends before its folders go.
        (void)test::waitUntil([] { return CleanupController::instance().state() != CleanupState::scanning; });
        QLocale::setDefault(locale);
    }
};

class ShellOnRealPowerShell : public testing::Test {
protected:
    static void TearDownTestSuite() { program_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(QFileInfo(pwsh).isExecutable())
            << "PowerShell 7 is missing at " << pwsh.toStdString()
            << ": install it with `dotnet tool install --tool-path build/pwsh PowerShell --version 7.6.9` "
               "(scripts/deps.sh) in the source tree";
    }

    // The window once its hardware scan succeeded, with the runs of `scripts` kept for what the test does
    // next; the first test of the suite starts it, with those runs and the scan's side by side.
    static void startWith(const QList<HandedScript> &scripts) {
        if (!program_) {
            program_ = std::make_unique<ProgramOnPowerShell>();
            program_->start(scripts);
        } else {
            program_->keepRuns(scripts);
        }
        ASSERT_TRUE(program_->shell) << "the window was not built";
        HardwareInventoryController &inventory = HardwareInventoryController::instance();
        ASSERT_TRUE(test::waitUntil([&] {
            return inventory.state() == HardwareScanState::success ||
                   inventory.state() == HardwareScanState::error;
        })) << "the hardware scan did not end";
        ASSERT_EQ(inventory.state(), HardwareScanState::success)
            << "the hardware scan failed: " << scanFailure();
        ASSERT_TRUE(test::waitUntil([&] { return !shell().isStartupVisible(); }));
    }

    void TearDown() override {
        if (program_) {
            EXPECT_EQ(program_->takeLiveCalls(), QString()) << "the program ran a script that was not kept";
        }
    }

    static VynCoreShell &shell() { return *program_->shell; }

    // Opens a destination with its navigation entry, as the user does, and waits until it stands still.
    static QWidget *open(int index) {
        auto *entry = shell().findChild<QAbstractButton *>(QStringLiteral("shell-nav-%1").arg(index));
        EXPECT_NE(entry, nullptr) << "no navigation entry shell-nav-" << index;
        if (!entry)
            return nullptr;
        entry->click();
        EXPECT_EQ(shell().selectedIndex(), index);
        EXPECT_TRUE(test::waitUntil([] { return shell().pageTransitionValue() >= 1.0; }));
        return shell().screen(index);
    }

    static void click(QWidget *screen, const QString &key) {
        test::settle();
        auto *button = screen->findChild<QAbstractButton *>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isVisibleTo(screen) && button->isEnabled()) << key.toStdString();
        button->click();
    }

    static QString textOf(QWidget *screen, const QString &key) {
        test::settle();
        if (auto *text = screen->findChild<VynText *>(key))
            return text->shownText();
        return QStringLiteral("<no %1>").arg(key);
    }

    // The texts the screen shows once the parts its last change added are shown and laid out.
    static QStringList shownTexts(QWidget *screen) {
        EXPECT_TRUE(test::waitUntilStill(&shell()));
        return test::shownTexts(screen);
    }

    // What the screen shows that is a failure: a failure title, or a word a script passed through
    // untranslated.
    static QStringList failuresShown(QWidget *screen) {
        const QStringList texts = shownTexts(screen);
        QStringList found;
        for (const QString &title : failureTitles)
            if (texts.contains(title))
                found << title;
        found << test::foreignWords(texts);
        return found;
    }

    // The screen as the user sees it, in VYN_SCREENSHOT_DIR when set.
    static void picture(const QString &name) {
        const QString folder = qEnvironmentVariable("VYN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        EXPECT_TRUE(test::waitUntilStill(&shell()));
        EXPECT_TRUE(
            shell().grab().save(QDir(folder).filePath(QStringLiteral("real-powershell-%1.png").arg(name))));
    }

    // Why the hardware scan fails, from the scanner the program runs.
    static std::string scanFailure() {
        try {
            test::runTask(HardwareScannerService().scan(), 60s);
            return "a second scan succeeded";
        } catch (const std::exception &failure) {
            return failure.what();
        }
    }

    static std::unique_ptr<ProgramOnPowerShell> program_;
};

std::unique_ptr<ProgramOnPowerShell> ShellOnRealPowerShell::program_;

TEST_F(ShellOnRealPowerShell, TheDashboardShowsTheScannedMachine) {
    startWith({});
    ASSERT_FALSE(HasFatalFailure());
    QWidget *dashboard = open(destination::dashboard);
    ASSERT_NE(dashboard, nullptr);
    // The first cleanup scan ends too; the dashboard then offers a new analysis.
    ASSERT_TRUE(
        test::waitUntil([] { return CleanupController::instance().state() != CleanupState::scanning; }));
    EXPECT_EQ(CleanupController::instance().state(), CleanupState::ready);
    const HardwareInventoryController &inventory = HardwareInventoryController::instance();
    EXPECT_FALSE(inventory.luaError()) << inventory.luaError()->toStdString();
    EXPECT_EQ(inventory.inventory()->cpuName, cpuName);
    EXPECT_EQ(inventory.inventory()->primaryGpu(), gpuName);

    EXPECT_EQ(shell().findChild<VynStatusBadge *>(QStringLiteral("hardware-scan-badge"))->label(),
              hardwareScanBadgeText(HardwareScanState::success));
    const QStringList texts = shownTexts(dashboard);
    EXPECT_TRUE(texts.contains(cpuName)) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.contains(gpuName)) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("ATUALIZAR ANÁLISE")));
    EXPECT_EQ(failuresShown(dashboard), QStringList());
    picture(QStringLiteral("dashboard"));
}

TEST_F(ShellOnRealPowerShell, TheTechnicalCentreReadsTheMachineSamplesItAndRunsTheTriage) {
    startWith({inFile(TechnicalMachineService::inventoryScript()),
               inFile(TechnicianToolkitService::triageScript()), telemetry(false), telemetry(true)});
    ASSERT_FALSE(HasFatalFailure());
    auto *centre = qobject_cast<TechnicalCenterPage *>(open(destination::technicalCenter));
    ASSERT_NE(centre, nullptr);
    const TechnicalCentreController &controller = centre->controller();
    ASSERT_TRUE(test::waitUntil([&] { return !controller.isLoading(); }));
    ASSERT_FALSE(controller.error()) << controller.error()->toStdString();
    ASSERT_TRUE(controller.report().has_value());
    const QString summary = shownTexts(centre).join(u'\n');
    EXPECT_TRUE(summary.contains(cpuName)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(gpuName));
    EXPECT_EQ(failuresShown(centre), QStringList());

    // The triage runs while the telemetry goes on being sampled: a full sample first, then a light one each
    // second; a few of them since the first that carried the processor's load.
    click(centre, QStringLiteral("technical-view-workbench"));
    const WorkbenchController &bench = centre->workbench();
    const auto sampled = [&] {
        return controller.history(QStringLiteral("cpuLoad")).size() >= 3;
    };
    ASSERT_TRUE(test::waitUntil([&] { return !bench.isScanning(); }));
    EXPECT_TRUE(test::waitUntil(sampled))
        << controller.history(QStringLiteral("cpuLoad")).size() << " samples with the processor's load";
    picture(QStringLiteral("workbench"));
    EXPECT_FALSE(bench.error()) << bench.error()->toStdString();
    EXPECT_TRUE(bench.report().has_value());
    EXPECT_NE(centre->findChild<QAbstractButton *>(QStringLiteral("copy-workbench-report")), nullptr);
    EXPECT_EQ(failuresShown(centre), QStringList());

    ASSERT_TRUE(sampled());
    EXPECT_EQ(textOf(centre, QStringLiteral("technical-strip-0")), QStringLiteral("AO VIVO · ~1 S"));
    EXPECT_NE(textOf(centre, QStringLiteral("technical-strip-1")), QStringLiteral("INDISPONÍVEL"));
    EXPECT_NE(textOf(centre, QStringLiteral("technical-strip-2")), QStringLiteral("INDISPONÍVEL"));
    EXPECT_TRUE(textOf(centre, QStringLiteral("technical-strip-4")).endsWith(QStringLiteral(" ITENS")));
    click(centre, QStringLiteral("technical-view-overview"));
    picture(QStringLiteral("technical-centre"));
    click(centre, QStringLiteral("technical-view-sensors"));
    EXPECT_TRUE(test::showsText(centre, QStringLiteral("Sensores em tempo real")));
    EXPECT_EQ(failuresShown(centre), QStringList());
    picture(QStringLiteral("technical-sensors"));
}

TEST_F(ShellOnRealPowerShell, TheIntegrityCheckShowsItsChecks) {
    startWith({encoded(SystemIntegrityService::scanScript())});
    ASSERT_FALSE(HasFatalFailure());
    auto *integrity = qobject_cast<SystemIntegrityPage *>(open(destination::systemIntegrity));
    ASSERT_NE(integrity, nullptr);
    click(integrity, QStringLiteral("run-system-integrity"));
    const SystemIntegrityController &controller = integrity->controller();
    ASSERT_TRUE(controller.isScanning());
    ASSERT_TRUE(test::waitUntil([&] { return !controller.isBusy(); }));
    picture(QStringLiteral("integrity"));
    ASSERT_FALSE(controller.errorMessage()) << controller.errorMessage()->toStdString();
    ASSERT_TRUE(controller.report().has_value());
    test::settle();
    EXPECT_EQ(integrity->findChildren<QWidget *>(QStringLiteral("integrity-result-card")).size(),
              controller.report()->checks.size());
    EXPECT_FALSE(controller.report()->checks.isEmpty());
    EXPECT_EQ(failuresShown(integrity), QStringList());
}

TEST_F(ShellOnRealPowerShell, TheDriversScanShowsTheInstalledDrivers) {
    startWith({encoded(DriverDiagnosticsService::scriptFor(true))});
    ASSERT_FALSE(HasFatalFailure());
    auto *drivers = qobject_cast<DriverDiagnosticsPage *>(open(destination::drivers));
    ASSERT_NE(drivers, nullptr);
    click(drivers, QStringLiteral("scan-drivers"));
    const DriverDiagnosticsController &controller = drivers->controller();
    ASSERT_TRUE(controller.isScanning());
    ASSERT_TRUE(test::waitUntil([&] { return !controller.isScanning(); }));
    picture(QStringLiteral("drivers"));
    ASSERT_FALSE(controller.errorMessage()) << controller.errorMessage()->toStdString();
    ASSERT_TRUE(controller.report().has_value());
    test::settle();
    EXPECT_NE(drivers->findChild<QWidget *>(QStringLiteral("driver-summary-grid")), nullptr);
    EXPECT_FALSE(drivers->findChildren<QWidget *>(QStringLiteral("installed-driver-row")).isEmpty());
    EXPECT_FALSE(controller.report()->updateError) << controller.report()->updateError->toStdString();
    EXPECT_EQ(failuresShown(drivers), QStringList());
}

} // namespace
} // namespace vyn
