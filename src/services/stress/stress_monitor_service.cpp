#include "services/stress/stress_monitor_service.h"

#include "platform/nvidia_smi_program.h"
#include "platform/platform_tools.h"
#include "platform/process_tree.h"
#include "services/stress/telemetry_readers.h"
#include "services/stress/telemetry_scripts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <memory>
#include <optional>

namespace vyn {

namespace {

using Stream = platform::ProcessTree::Stream;
using telemetry::ChildResult;
using namespace std::chrono_literals;

// How long the parts of a killed child are waited for before it is given up.
constexpr std::chrono::milliseconds settleLimit = 2s;

// Starts the program with the arguments as they are (no shell). Null when it cannot be started.
std::unique_ptr<platform::ProcessTree> startProcess(const QString &program, const QStringList &arguments) {
    if (program.isEmpty())
        return nullptr;
    auto tree = std::make_unique<platform::ProcessTree>();
    try {
        tree->start(program, arguments);
    } catch (const platform::ProcessStartError &) {
        return nullptr;
    }
    return tree;
}

// One child process: its exit code and standard output, or nothing when it could not start, failed,
// outlived the limit (the tree is then killed) or was killed because `cancelWith` went away. Standard error
// is read and dropped.
QCoro::Task<std::optional<ChildResult>> run(QString program, QStringList arguments,
                                           std::chrono::milliseconds limit, QPointer<const QObject> cancelWith) {
    try {
        QByteArray output;
        std::unique_ptr<platform::ProcessTree> tree = startProcess(program, arguments);
        if (!tree)
            co_return std::nullopt;
        QObject::connect(tree.get(), &platform::ProcessTree::received, tree.get(),
                         [&output](Stream stream, const QByteArray &bytes) {
                             if (stream == Stream::output)
                                 output.append(bytes);
                         });
        // The kill ends the waits below: the tree's exit and the end of its pipes.
        tree->endWhenDestroyed(cancelWith);
        const QDeadlineTimer deadline(limit);
        const bool finished = co_await tree->waitForEnd(deadline);
        if (tree->cancelled())
            co_return std::nullopt;
        if (!finished) {
            co_await tree->abandon(settleLimit);
            co_return std::nullopt;
        }
        co_return ChildResult{tree->exitCode(), QString::fromUtf8(output)};
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

std::function<QCoro::Task<StressSensorSnapshot>(bool)> StressMonitorService::sampler() const {
    return platform::boundToAsker<QCoro::Task<StressSensorSnapshot>(bool)>(
        [monitor = *this](bool includeHardwareSensors, QPointer<const QObject> asker) {
            return monitor.sample(includeHardwareSensors, std::move(asker));
        });
}

QString StressMonitorService::sensorLibraryPath() {
    const QString folder = QCoreApplication::instance()
                               ? QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
                               : QString();
    return folder + QStringLiteral("\\sensor_runtime\\LibreHardwareMonitorLib.dll");
}

QString StressMonitorService::sensorScriptForProcess(bool includeHardwareSensors) {
    if (!includeHardwareSensors)
        return telemetry::lightScript();
    const QString library = QString::fromLatin1(sensorLibraryPath().toUtf8().toBase64());
    return QStringLiteral("$vynSensorLibrary = [Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('") +
           library + QStringLiteral("'))\n$includeHardwareSensors = $true\n") + telemetry::fullScript() +
           QLatin1Char('\n');
}

QStringList StressMonitorService::powerShellArguments(bool includeHardwareSensors) {
    return {QStringLiteral("-NoProfile"),       QStringLiteral("-NonInteractive"),
            QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-Command"),         sensorScriptForProcess(includeHardwareSensors)};
}

QStringList StressMonitorService::nvidiaArguments() {
    return {QStringLiteral("--query-gpu=name,temperature.gpu,utilization.gpu,power.draw,power.limit,fan.speed,"
                           "memory.used,memory.total,clocks.current.graphics,clocks.current.memory"),
            QStringLiteral("--format=csv,noheader,nounits")};
}

QCoro::Task<StressSensorSnapshot> StressMonitorService::sample(bool includeHardwareSensors,
                                                              QPointer<const QObject> cancelWith) const {
    const std::chrono::milliseconds limit = processTimeout_;
    // Both children start here, before the first wait.
    QCoro::Task<std::optional<ChildResult>> system =
        run(platform::toolProgram(platform::WindowsTool::powerShell), powerShellArguments(includeHardwareSensors),
            limit, cancelWith);
    QCoro::Task<std::optional<ChildResult>> nvidia =
        run(platform::nvidiaSmiProgram(), nvidiaArguments(), limit, cancelWith);
    const std::optional<ChildResult> systemResult = co_await std::move(system);
    const std::optional<ChildResult> nvidiaResult = co_await std::move(nvidia);
    co_return telemetry::snapshotFrom(telemetry::parseSystem(systemResult), telemetry::parseNvidia(nvidiaResult),
                                      QDateTime::currentDateTime());
}

} // namespace vyn
