/*
 * Picks the nvidia-smi program to start. On Windows it chooses between two fixed absolute paths by
 * which one exists. Elsewhere it uses an environment override, or an executable named
 * vyn-nvidia-smi beside the application.
 */
#include "platform/nvidia_smi_program.h"

#include "platform/platform_tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vyn::platform {

namespace {

QString windowsPath(const char *variable, const char *fallback, const char *relative) {
    QString root = qEnvironmentVariable(variable);
    if (root.isEmpty())
        root = QString::fromLatin1(fallback);
    return QDir::toNativeSeparators(root + QLatin1Char('\\') + QString::fromLatin1(relative));
}

} // namespace

QString nvidiaSmiProgram() {
    if constexpr (runsOnWindows()) {
        const QString system = windowsPath("SystemRoot", "C:\\Windows", "System32\\nvidia-smi.exe");
        const QString nvsmi =
            windowsPath("ProgramFiles", "C:\\Program Files", "NVIDIA Corporation\\NVSMI\\nvidia-smi.exe");
        // NVSMI wins only when System32 lacks the file and NVSMI has it; when both are missing,
        // the System32 path is returned.
        return !QFileInfo::exists(system) && QFileInfo::exists(nvsmi) ? nvsmi : system;
    }
    const QString overridden = qEnvironmentVariable("VYN_NVIDIA_SMI");
    if (!overridden.isEmpty())
        return overridden;
    // Without a QCoreApplication there is no application folder to look in, so the result is empty
    // text.
    if (!QCoreApplication::instance())
        return {};
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vyn-nvidia-smi"));
    return QFileInfo(beside).isExecutable() ? beside : QString();
}

} // namespace vyn::platform
