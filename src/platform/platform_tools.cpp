/*
 * Resolves the program path for each WindowsTool. namesOf maps a tool to its fixed names.
 * toolProgram then uses the absolute path under the Windows folder on Windows; elsewhere it tries,
 * in order, the tool's override variable, an executable beside the application, and a search-path
 * lookup.
 */
#include "platform/platform_tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vyn::platform {

namespace {

struct ToolNames {
    const char *windowsRelativePath; // under %SystemRoot%
    const char *overrideVariable;
    const char *standInName; // next to the executable, off Windows
    const char *systemName;  // on the search path, off Windows; empty when there is none
};

ToolNames namesOf(WindowsTool tool)
{
    // Each listed enumerator returns its own entry here.
    switch (tool) {
    case WindowsTool::powerShell:
        return {"System32\\WindowsPowerShell\\v1.0\\powershell.exe", "VYN_POWERSHELL", "vyn-powershell", ""};
    case WindowsTool::taskKill:
        return {"System32\\taskkill.exe", "VYN_TASKKILL", "vyn-taskkill", ""};
    case WindowsTool::curl:
        return {"System32\\curl.exe", "VYN_CURL", "", "curl"};
    case WindowsTool::rundll32:
        return {"System32\\rundll32.exe", "VYN_RUNDLL32", "", ""};
    case WindowsTool::explorer:
        return {"explorer.exe", "VYN_EXPLORER", "", ""};
    case WindowsTool::memoryDiagnostic:
        return {"System32\\mdsched.exe", "VYN_MDSCHED", "", ""};
    }
    // Reached only for a value outside the enumeration; every name is empty.
    return {"", "", "", ""};
}

QString windowsRoot()
{
    // Falls back from SystemRoot to WINDIR to a fixed default, so even an empty environment yields
    // an absolute path.
    QString root = qEnvironmentVariable("SystemRoot");
    if (root.isEmpty())
        root = qEnvironmentVariable("WINDIR");
    if (root.isEmpty())
        root = QStringLiteral("C:\\Windows");
    return root;
}

QString systemProgram(const char *name)
{
    // Looked up once per tool and run: the search path does not change under the program.
    static const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    // Only curl's result is cached, in a static initialised on the first call; any other name is
    // searched afresh on every call.
    if (QLatin1String(name) == QLatin1String("curl"))
        return curl;
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

} // namespace

QString toolOverrideVariable(WindowsTool tool) { return QString::fromLatin1(namesOf(tool).overrideVariable); }

QString toolProgram(WindowsTool tool)
{
    const ToolNames names = namesOf(tool);
    if constexpr (runsOnWindows()) {
        return QDir::toNativeSeparators(windowsRoot() + QLatin1Char('\\') +
                                        QString::fromLatin1(names.windowsRelativePath));
    }
    const QString overridden = qEnvironmentVariable(names.overrideVariable);
    if (!overridden.isEmpty())
        return overridden;
    // An empty standInName (first character '\0') skips the check beside the executable, as does a
    // missing QCoreApplication.
    if (*names.standInName && QCoreApplication::instance()) {
        const QString beside =
            QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(names.standInName));
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    // Only curl has a systemName; for example, rundll32 with no override set yields empty text.
    if (*names.systemName)
        return systemProgram(names.systemName);
    return {};
}

} // namespace vyn::platform
