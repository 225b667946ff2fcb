#pragma once

// The records of the Windows integrity check and the Windows repair.

#include "services/technician/technician_exception.h"

#include <QList>
#include <QString>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace vyn {

// The verdict of one check or repair step. Screens map by this order.
enum class IntegrityCheckStatus { healthy, attention, unavailable, error };

// One check of the integrity scan or one step of the repair, classified.
struct IntegrityCheckResult {
    QString id;          // the script's identifier ("componentStore", ...); empty when absent
    QString title;       // display name chosen from the id
    QString description; // what the check does, chosen from the id
    IntegrityCheckStatus status = IntegrityCheckStatus::attention;
    QString summary;  // the classified outcome in one sentence
    QString output;   // the tool's output, trimmed; the detail lines for the independent analysis
    int exitCode = 0; // -1 when the script gave none or it was no whole number
    std::chrono::milliseconds duration{0}; // 0 .. 24 h
};

// The result of one integrity scan.
struct SystemIntegrityReport {
    bool isAdministrator = false; // the script ran elevated
    // Without elevation the fixed "permissions" result first, then the script's checks in its order.
    QList<IntegrityCheckResult> checks;

    // Some check ran and every check is healthy.
    bool isHealthy() const;
    // Some check needs attention or failed (an unavailable one is no problem).
    bool hasProblems() const;
};

// The result of one Windows repair, returned only for an elevated run. Its steps are fixed when it is
// built: readers get them as a constant list, and a copy they change leaves the report as it was.
class SystemRepairReport {
public:
    SystemRepairReport(QList<IntegrityCheckResult> steps, bool rebootRecommended)
        : steps_(std::move(steps))
        , rebootRecommended_(rebootRecommended) {}

    bool isAdministrator() const { return true; }
    // One entry per repair step, in the order the script ran them.
    const QList<IntegrityCheckResult> &steps() const { return steps_; }
    // Windows has a reboot pending after the repair.
    bool rebootRecommended() const { return rebootRecommended_; }
    // Some step ran and every step is healthy.
    bool succeeded() const;

private:
    QList<IntegrityCheckResult> steps_;
    bool rebootRecommended_ = false;
};

// A failed integrity check, repair or elevated start.
class SystemIntegrityException : public TechnicianException {
public:
    using TechnicianException::TechnicianException;
};

} // namespace vyn
