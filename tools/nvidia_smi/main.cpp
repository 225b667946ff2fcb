// vyn-nvidia-smi: the stand-in for nvidia-smi.exe off Windows.
//
// It takes the query the telemetry sampler passes ("--query-gpu=..." and "--format=csv,noheader,nounits") and
// prints the file "nvidia_smi.csv" of the sample machine as it stands: one line per graphics board. A machine
// without that file has no NVIDIA board: the tool then says it cannot reach the driver and exits with code 9,
// as nvidia-smi does. Any other command line is refused with code 2.
//
// The sample machine: VYN_SYSFS_ROOT when set (the fixture tree the PowerShell stand-in reads telemetry
// from), else VYN_STANDIN_MACHINE (a folder, or a name under the machines folder), else "default".
//
// Fault for tests: VYN_NVIDIA_SMI_SLEEP_MS=N sleeps N milliseconds before answering.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

QString machineFolder() {
    const QString root = qEnvironmentVariable("VYN_SYSFS_ROOT");
    if (!root.isEmpty())
        return root;
    const QString chosen = qEnvironmentVariable("VYN_STANDIN_MACHINE");
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir())
        return chosen;
    const QString name = chosen.isEmpty() ? QStringLiteral("default") : chosen;
    const QStringList roots = {QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                                   QStringLiteral("/machines"),
                               QStringLiteral(VYN_STANDIN_MACHINES_DIR)};
    for (const QString &folder : roots) {
        if (QFileInfo(QDir(folder).filePath(name)).isDir())
            return QDir(folder).filePath(name);
    }
    return {};
}

} // namespace

int main(int argc, char **argv) {
    bool query = false;
    bool csv = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        query = query || argument.startsWith("--query-gpu=");
        csv = csv || argument == "--format=csv,noheader,nounits";
    }
    if (!query || !csv) {
        std::fputs("vyn-nvidia-smi: only the telemetry query is answered here.\n", stderr);
        return 2;
    }
    if (const qint64 sleep = qEnvironmentVariable("VYN_NVIDIA_SMI_SLEEP_MS").toLongLong(); sleep > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleep));

    QFile answer(QDir(machineFolder()).filePath(QStringLiteral("nvidia_smi.csv")));
    if (!answer.open(QIODevice::ReadOnly)) {
        std::fputs("NVIDIA-SMI has failed because it couldn't communicate with the NVIDIA driver. Make sure that "
                   "the latest NVIDIA driver is installed and running.\n",
                   stdout);
        return 9;
    }
    const QByteArray text = answer.readAll();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return 0;
}
