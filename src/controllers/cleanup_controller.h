#pragma once

#include "domain/cleanup_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace vyn {

enum class CleanupState { idle, scanning, ready, cleaning, completed, error };

// The one process-wide holder of the safe-cleanup state: the last report, the last run's totals, the user's
// category selection and the last error. Every scan and every cleanup run goes to a worker thread that
// receives plain values and returns plain values (or an error text) and touches no QObject; the fields are
// read and written only on the interface thread. `changed()` follows every change.
class CleanupController : public QObject {
    Q_OBJECT

public:
    // The jobs run on worker threads; they get copied inputs and may throw.
    struct Jobs {
        std::function<CleanupReport()> scan;
        std::function<CleanupExecutionResult(const QStringList &ids)> clean;
    };

    // The engine's own jobs on the system's environment and file system.
    static Jobs defaultJobs();

    explicit CleanupController(Jobs jobs, QObject *parent = nullptr);

    // Made on first use and never destroyed.
    static CleanupController &instance();

    CleanupState state() const { return state_; }
    const std::optional<CleanupReport> &report() const { return report_; }
    const std::optional<CleanupExecutionResult> &lastExecution() const { return lastExecution_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    // Insertion-ordered, without repeats.
    const QStringList &selectedIds() const { return selectedIds_; }
    // The category folders the last cleanup run could not open or list (0 before any run): that run did not
    // clean them, whatever its totals say.
    qsizetype unreadableFolderCount() const {
        return lastExecution_ ? lastExecution_->unreadableFolders.size() : 0;
    }

    // Measures the categories; does nothing while a scan or a cleanup run is going. Never fails.
    QCoro::Task<void> scan();
    // Deletes in the given categories, then rescans; does nothing for an empty set or while a run is going.
    QCoro::Task<void> clean(QStringList ids);

    void setCategorySelected(const QString &id, bool selected);
    void toggleAllCategories();

Q_SIGNALS:
    void changed();

private:
    Jobs jobs_;
    CleanupState state_ = CleanupState::idle;
    std::optional<CleanupReport> report_;
    std::optional<CleanupExecutionResult> lastExecution_;
    std::optional<QString> errorMessage_;
    QStringList selectedIds_;
};

// The worker entry points of the default jobs: each builds its own constant engine.
CleanupReport scanCleanupInWorker();
CleanupExecutionResult cleanCleanupInWorker(const QStringList &ids);

} // namespace vyn
