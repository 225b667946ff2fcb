#include "controllers/cleanup_controller.h"

#include "services/cleanup/safe_cleanup_service.h"
#include "services/scan/worker_outcome.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QSet>

#include <utility>

namespace vyn {

CleanupReport scanCleanupInWorker() {
    return SafeCleanupService().scan();
}

CleanupExecutionResult cleanCleanupInWorker(const QStringList &ids) {
    return SafeCleanupService().clean(QSet<QString>(ids.cbegin(), ids.cend()));
}

CleanupController::Jobs CleanupController::defaultJobs() {
    return {scanCleanupInWorker, cleanCleanupInWorker};
}

CleanupController::CleanupController(Jobs jobs, QObject *parent)
    : QObject(parent)
    , jobs_(std::move(jobs)) {}

CleanupController &CleanupController::instance() {
    static CleanupController *const controller = new CleanupController(defaultJobs());
    return *controller;
}

QCoro::Task<void> CleanupController::scan() {
    if (state_ == CleanupState::scanning || state_ == CleanupState::cleaning)
        co_return;
    state_ = CleanupState::scanning;
    errorMessage_.reset();
    Q_EMIT changed();

    const QPointer<CleanupController> self(this);
    const QFuture<WorkerOutcome<CleanupReport>> scanning = startWorker<CleanupReport>(jobs_.scan);
    WorkerOutcome<CleanupReport> outcome = co_await scanning;
    if (!self)
        co_return;
    if (outcome.value) {
        report_ = std::move(*outcome.value);
        selectedIds_.clear();
        for (const CleanupCategoryResult &category : std::as_const(report_->categories))
            if (category.bytes >= 1 && category.preselected && !selectedIds_.contains(category.id))
                selectedIds_.append(category.id);
        state_ = CleanupState::ready;
    } else {
        errorMessage_ = outcome.error;
        state_ = CleanupState::error;
    }
    Q_EMIT changed();
}

QCoro::Task<void> CleanupController::clean(QStringList ids) {
    if (ids.isEmpty() || state_ == CleanupState::cleaning)
        co_return;
    state_ = CleanupState::cleaning;
    errorMessage_.reset();
    Q_EMIT changed();

    const QPointer<CleanupController> self(this);
    ids.removeDuplicates();
    const QFuture<WorkerOutcome<CleanupExecutionResult>> deleting =
        startWorker<CleanupExecutionResult>([job = jobs_.clean, ids]() { return job(ids); });
    WorkerOutcome<CleanupExecutionResult> deletion = co_await deleting;
    if (!self)
        co_return;
    if (!deletion.value) {
        errorMessage_ = deletion.error;
        state_ = CleanupState::error;
        Q_EMIT changed();
        co_return;
    }
    lastExecution_ = *deletion.value;

    const QFuture<WorkerOutcome<CleanupReport>> rescanning = startWorker<CleanupReport>(jobs_.scan);
    WorkerOutcome<CleanupReport> rescan = co_await rescanning;
    if (!self)
        co_return;
    if (rescan.value) {
        report_ = std::move(*rescan.value);
        selectedIds_.clear();
        state_ = CleanupState::completed;
    } else {
        errorMessage_ = rescan.error;
        state_ = CleanupState::error;
    }
    Q_EMIT changed();
}

void CleanupController::setCategorySelected(const QString &id, bool selected) {
    if (selected) {
        if (!selectedIds_.contains(id))
            selectedIds_.append(id);
    } else {
        selectedIds_.removeAll(id);
    }
    Q_EMIT changed();
}

void CleanupController::toggleAllCategories() {
    QStringList available;
    if (report_)
        for (const CleanupCategoryResult &category : std::as_const(report_->categories))
            if (category.bytes > 0 && !available.contains(category.id))
                available.append(category.id);
    bool allSelected = !available.isEmpty();
    for (const QString &id : std::as_const(available))
        allSelected = allSelected && selectedIds_.contains(id);
    if (allSelected)
        selectedIds_.clear();
    else
        selectedIds_ = available;
    Q_EMIT changed();
}

} // namespace vyn
