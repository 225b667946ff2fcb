#pragma once

// Helpers of the technical centre's tests: an answer held until the test releases it, and the badges a
// view shows.

#include <QObject>
#include <QString>
#include <QWidget>

namespace vyn::test {

// A pending answer: a scripted job awaits `opened()`, the test calls `open()`.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// Whether a status badge under `root` reads `text` as it is drawn (in sentence case).
bool showsBadge(QWidget *root, const QString &text);

} // namespace vyn::test
