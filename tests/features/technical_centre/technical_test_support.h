#pragma once

// Helpers of the technical centre's tests: an answer held until the test releases it, and the badges a
// view shows.

#include "support/scoped_environment.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QWidget>

#include <optional>

namespace vyn::test {

// A pending answer: a scripted job awaits `opened()`, the test calls `open()`.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// The local clock of São Paulo (UTC−3) while it lives, so that instants read the same on every machine.
class SaoPauloClock {
public:
    SaoPauloClock();
    ~SaoPauloClock();

private:
    std::optional<ScopedEnvironment> environment_;
};

// The stand-in's answer `path` under tests/fixtures/machines/ ("laptop/technician/machine-inventory.json").
QJsonObject sampleAnswer(const QString &path);

// Whether a status badge under `root` reads `text` as it is drawn (in sentence case).
bool showsBadge(QWidget *root, const QString &text);

} // namespace vyn::test
