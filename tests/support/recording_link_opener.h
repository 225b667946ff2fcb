#pragma once

#include "platform/link_opener.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace vyn::test {

// Records every link instead of opening it, answers with `result`, and installs itself as the process's
// opener for its lifetime.
class RecordingLinkOpener final : public platform::LinkOpener {
public:
    RecordingLinkOpener() { platform::setDefaultLinkOpener(this); }
    ~RecordingLinkOpener() override { platform::setDefaultLinkOpener(nullptr); }
    RecordingLinkOpener(const RecordingLinkOpener &) = delete;
    RecordingLinkOpener &operator=(const RecordingLinkOpener &) = delete;

    bool openWithProtocolHandler(const QUrl &url) override { return record(protocolLinks, url); }
    bool openWithExplorer(const QUrl &url) override { return record(explorerLinks, url); }

    QList<QUrl> protocolLinks;
    QList<QUrl> explorerLinks;
    bool result = true;
    std::function<void(const QUrl &)> onOpen;

private:
    bool record(QList<QUrl> &links, const QUrl &url) {
        links.append(url);
        if (onOpen)
            onOpen(url);
        return result;
    }
};

} // namespace vyn::test
