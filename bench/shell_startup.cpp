// Time from process start to the first painted frame of the program's window with the navigation shell (which
// builds only the shown screen), against a minimal Qt Widgets program that opens one empty window, measured in
// the same run, alternately: each iteration starts this program again as a child in one of the two modes and times it from the
// start of the child process to the line the child prints right after its first frame. The shell child then
// waits for its first hardware scan (the PowerShell stand-in's sample machine) and reports its resident
// memory. The figure that counts is the least time of each program over the runs (the one least disturbed by
// the rest of the machine); the means follow as a second figure.
#include "controllers/hardware_inventory_controller.h"
#include "features/shell/vyn_core_app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

QString selfPath;

// The times of one program over the runs.
struct Runs {
    double least = std::numeric_limits<double>::infinity();
    double total = 0;
    int count = 0;

    void add(double seconds) {
        least = std::min(least, seconds);
        total += seconds;
        ++count;
    }
    double mean() const { return count > 0 ? total / count : 0; }
};

Runs shellRuns;
Runs minimalRuns;
double residentKilobytes = 0;

void say(const char *line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

qint64 residentMemoryKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Reports the first paint of anything in `window`, once, right after it.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *window, std::function<void()> after)
        : window_(window)
        , after_(std::move(after)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == window_ || window_->isAncestorOf(widget)) {
                done_ = true;
                qApp->removeEventFilter(this);
                QTimer::singleShot(0, this, after_);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *window_;
    std::function<void()> after_;
    bool done_ = false;
};

int runMinimalChild(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1380, 860);
    FirstPaint paint(&window, [] {
        say("frame");
        QCoreApplication::exit(0);
    });
    window.show();
    return app.exec();
}

int runShellChild(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN Core"));
    QApplication::setApplicationVersion(QStringLiteral(VYN_VERSION));
    const vyn::VynCoreApp application(vyn::StorePriceService(), vyn::VynStartFlags{});
    vyn::VynCoreShellOptions options;
    options.automaticUpdateCheck = false; // never the release feed from a benchmark
    const std::unique_ptr<vyn::VynCoreShell> window = application.build(app, options);
    auto &inventory = vyn::HardwareInventoryController::instance();
    QObject::connect(&inventory, &vyn::HardwareInventoryController::changed, &app, [&inventory] {
        if (inventory.state() == vyn::HardwareScanState::success ||
            inventory.state() == vyn::HardwareScanState::error) {
            const std::string line =
                "rss " + std::to_string(residentMemoryKilobytes()) + " " +
                (inventory.state() == vyn::HardwareScanState::success ? "success" : "error");
            say(line.c_str());
            QCoreApplication::exit(0);
        }
    });
    QObject::connect(window.get(), &vyn::VynCoreShell::firstFrameActionRan, &app, [] { say("frame"); });
    window->resize(1380, 860);
    window->show();
    return app.exec();
}

// One child run: seconds from its start to its "frame" line; its "rss" line when it prints one.
double timeChild(const char *mode, double *rssKilobytes) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VYN_POWERSHELL"), QStringLiteral(VYN_TOOLS_DIR "/vyn-powershell"));
    for (const char *name : {"TEMP", "TMPDIR", "LOCALAPPDATA", "APPDATA", "USERPROFILE", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), home.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProgram(selfPath);
    child.setArguments({QString::fromLatin1(mode)});
    QElapsedTimer clock;
    clock.start();
    child.start();
    double frame = -1;
    QByteArray pending;
    while (child.waitForReadyRead(60000) || child.state() == QProcess::Running) {
        pending += child.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "frame" && frame < 0)
                frame = clock.nsecsElapsed() / 1e9;
            if (line.startsWith("rss ") && rssKilobytes)
                *rssKilobytes = line.split(' ').value(1).toDouble();
        }
        if (child.state() != QProcess::Running)
            break;
    }
    child.waitForFinished(60000);
    return frame;
}

// Each iteration starts the minimal window and then the shell, so both meet the same machine load; the
// iteration time is the shell's, the minimal window's time and the ratios are counters.
void BM_FirstFrameShellAgainstMinimalWindow(benchmark::State &state) {
    Runs shell;
    Runs minimal;
    double rss = 0;
    for (auto _ : state) {
        const double minimalTime = timeChild("--child-minimal", nullptr);
        const double shellTime = timeChild("--child-shell", &rss);
        if (minimalTime < 0 || shellTime < 0) {
            state.SkipWithError("a child painted no frame");
            return;
        }
        state.SetIterationTime(shellTime);
        shell.add(shellTime);
        minimal.add(minimalTime);
    }
    shellRuns = shell;
    minimalRuns = minimal;
    residentKilobytes = rss;
    state.counters["shell_least_ms"] = shell.least * 1000;
    state.counters["minimal_window_least_ms"] = minimal.least * 1000;
    state.counters["ratio_least"] = shell.least / minimal.least;
    state.counters["minimal_window_mean_ms"] = minimal.mean() * 1000;
    state.counters["ratio_mean"] = shell.mean() / minimal.mean();
    state.counters["rss_after_first_scan_MiB"] = rss / 1024.0;
}

BENCHMARK(BM_FirstFrameShellAgainstMinimalWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(24);

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child-minimal") == 0)
        return runMinimalChild(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--child-shell") == 0)
        return runShellChild(argc, argv);
    QCoreApplication parent(argc, argv);
    selfPath = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (shellRuns.count > 0 && minimalRuns.count > 0)
        std::printf(
            "first frame, least of %d alternated runs: shell %.1f ms, minimal window %.1f ms, ratio %.2f; "
            "mean: shell %.1f ms, minimal window %.1f ms, ratio %.2f; resident memory after the first scan "
            "%.1f MiB\n",
            shellRuns.count, shellRuns.least * 1000, minimalRuns.least * 1000, shellRuns.least / minimalRuns.least,
            shellRuns.mean() * 1000, minimalRuns.mean() * 1000, shellRuns.mean() / minimalRuns.mean(),
            residentKilobytes / 1024.0);
    return 0;
}
