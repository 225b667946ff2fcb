#pragma once

#include <QUrl>

namespace vyn::platform {

// Opens links, files and protocol addresses in the desktop's own handler, detached from the program.
//
// On Windows a link goes to rundll32.exe "url.dll,FileProtocolHandler" and a folder or release page to
// explorer.exe, each as one argument and never through a shell; elsewhere to QDesktopServices, except that
// what goes to explorer.exe goes to its stand-in (VYN_EXPLORER) when one is declared. Screens and
// services call the opener they are given (by default `defaultLinkOpener()`); tests install a recording one.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // rundll32.exe url.dll,FileProtocolHandler <url>. True when the handler was started.
    virtual bool openWithProtocolHandler(const QUrl &url) = 0;
    // explorer.exe <url>. True when it was started.
    virtual bool openWithExplorer(const QUrl &url) = 0;
};

// The desktop opener.
class DesktopLinkOpener final : public LinkOpener {
public:
    bool openWithProtocolHandler(const QUrl &url) override;
    bool openWithExplorer(const QUrl &url) override;
};

// The opener in use: the desktop one unless a test installed another.
LinkOpener &defaultLinkOpener();
// Installs an opener (not owned) for the whole process; nullptr restores the desktop one.
void setDefaultLinkOpener(LinkOpener *opener);

} // namespace vyn::platform
