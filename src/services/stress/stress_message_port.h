#pragma once

#include <QObject>
#include <QVariantList>

namespace vyn {

// The receiving end of one CPU stress run's worker messages. It lives on the interface thread; workers emit
// `message` from their own threads, so every connection to it is queued and the list is copied across. The
// engine joins every worker before it lets go of the port.
class StressMessagePort : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void message(const QVariantList &message);
};

} // namespace vyn
