#include "platform/program_launcher.h"

#include "platform/process_tree.h"

#include <QFileInfo>
#include <QProcess>

namespace vyn::platform {

namespace {

ProgramLauncher *installedLauncher = nullptr;

} // namespace

void DetachedProgramLauncher::launch(WindowsTool tool, const QStringList &arguments) {
    const QString program = toolProgram(tool);
    if (program.isEmpty())
        throw ProcessStartError(QStringLiteral("O programa não está disponível neste sistema."));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached()) {
        const QString reason = process.errorString();
        throw ProcessStartError(QStringLiteral("Não foi possível iniciar ") + QFileInfo(program).fileName() +
                                (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
    }
}

ProgramLauncher &defaultProgramLauncher() {
    static DetachedProgramLauncher detached;
    return installedLauncher ? *installedLauncher : detached;
}

void setDefaultProgramLauncher(ProgramLauncher *launcher) { installedLauncher = launcher; }

} // namespace vyn::platform
