#include "platform/link_opener.h"

#include "platform/platform_tools.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>

namespace vyn::platform {

namespace {

LinkOpener *installedOpener = nullptr;

bool startDetached(WindowsTool tool, const QStringList &arguments)
{
    const QString program = toolProgram(tool);
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

// What a Windows tool gets for a link: a local file or folder as a native path (backslashes, as the tools
// expect it), anything else as the encoded address.
QString windowsTarget(const QUrl &url)
{
    return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString(QUrl::FullyEncoded);
}

} // namespace

bool DesktopLinkOpener::openWithProtocolHandler(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if constexpr (runsOnWindows()) {
        return startDetached(WindowsTool::rundll32,
                             {QStringLiteral("url.dll,FileProtocolHandler"), windowsTarget(url)});
    }
    return QDesktopServices::openUrl(url);
}

bool DesktopLinkOpener::openWithExplorer(const QUrl &url)
{
    if (!url.isValid())
        return false;
    // Off Windows the explorer stand-in, when one is declared, gets the same argument as explorer.exe.
    if (runsOnWindows() || !toolProgram(WindowsTool::explorer).isEmpty())
        return startDetached(WindowsTool::explorer, {windowsTarget(url)});
    return QDesktopServices::openUrl(url);
}

LinkOpener &defaultLinkOpener()
{
    static DesktopLinkOpener desktop;
    return installedOpener ? *installedOpener : desktop;
}

void setDefaultLinkOpener(LinkOpener *opener) { installedOpener = opener; }

} // namespace vyn::platform
