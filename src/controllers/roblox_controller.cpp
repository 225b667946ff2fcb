/*
 * Runs the Roblox installation check and launch for the screens. inspect() and launch() each set a
 * busy state and notify, await the optimizer service, then store the result or the failure text
 * and notify again. They share one state, so a running launch turns a check away, but a launch may
 * begin while a check is still running. The QPointer lets a controller destroyed during the wait
 * end the coroutine without touching its members.
 */
#include "controllers/roblox_controller.h"

#include "controllers/failure_text.h"

#include "domain/errors.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace vyn {

RobloxController::RobloxController(RobloxOptimizerService service, QObject *parent)
    : QObject(parent)
    , service_(std::move(service)) {}

RobloxController &RobloxController::instance() {
    // Allocated once and never deleted, so it is never destroyed during static teardown.
    static RobloxController *const controller = new RobloxController();
    return *controller;
}

QCoro::Task<void> RobloxController::inspect() {
    if (state_ == RobloxState::checking || state_ == RobloxState::launching)
        co_return;
    state_ = RobloxState::checking;
    Q_EMIT changed();

    const QPointer<RobloxController> self(this);
    std::exception_ptr failure;
    std::optional<RobloxInstallation> found;
    try {
        QCoro::Task<RobloxInstallation> checking = service_.inspect();
        found = co_await std::move(checking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (found) {
        installation_ = std::move(found);
        state_ = RobloxState::ready;
    } else {
        // A failed check leaves installation_ from an earlier successful check in place; only the
        // message and the state change.
        errorMessage_ = failureText(failure);
        state_ = RobloxState::error;
    }
    Q_EMIT changed();
}

QCoro::Task<void> RobloxController::launch(bool cleanOldLogs) {
    if (state_ == RobloxState::launching)
        co_return;
    state_ = RobloxState::launching;
    // Cleared before the wait, so the screen shows no earlier error while the launch runs.
    errorMessage_.reset();
    Q_EMIT changed();

    const QPointer<RobloxController> self(this);
    std::exception_ptr failure;
    std::optional<RobloxLaunchResult> result;
    try {
        QCoro::Task<RobloxLaunchResult> launching = service_.optimizeAndLaunch(cleanOldLogs);
        result = co_await std::move(launching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (result) {
        lastLaunch_ = std::move(result);
        state_ = RobloxState::launched;
    } else {
        errorMessage_ = failureText(failure);
        state_ = RobloxState::error;
    }
    Q_EMIT changed();
}

} // namespace vyn
