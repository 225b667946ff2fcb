#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

namespace vyn {

// Decodes the program's picture assets (":/assets/...") on a worker thread, once per path, and keeps them
// for the whole run. A widget asks when it is first shown, so no picture is decoded before the first frame
// nor on the event loop.
class AssetPictures {
public:
    static AssetPictures &instance();

    // Calls `done` on the event loop with the decoded picture (null when the asset is missing or unreadable),
    // unless `context` is gone by then. A picture decoded before is handed over at once.
    void request(const QString &path, QObject *context, std::function<void(const QImage &)> done);

private:
    AssetPictures() = default;
};

} // namespace vyn
