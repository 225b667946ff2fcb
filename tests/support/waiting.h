#pragma once

// Waiting for what comes on its own, on a machine that may be slow or busy with other work: a state, the end
// of a screen's animations, the layouts of a window. A wait ends as soon as what it waits for holds; its
// bound only stops a test that would hang, so it is generous. Nothing here sleeps for a fixed time.

#include <QTest>

class QObject;
class QWidget;

namespace vyn::test {

// The bound of a wait for a state that comes on its own: a minute, well under the limit ctest gives a whole
// test, so that a state that never comes fails at its own line.
inline constexpr int patientMs = 60000;

// Waits until `done()` holds, at most `limitMs`; true when it holds.
template <typename Predicate> [[nodiscard]] bool waitUntil(Predicate done, int limitMs = patientMs) {
    return QTest::qWaitFor(done, limitMs);
}

// Delivers what the event loop holds now: posted events, deferred deletions and the timers already due,
// without waiting for anything that comes later. A check that something did not happen follows this.
void drainEvents();

// Applies every pending layout under `root`'s window (every window without one) as the event loop would
// before the next paint: posted events (layout requests among them) are delivered and layouts activated,
// round after round, until a round moves no widget.
void settleLayouts(QWidget *root = nullptr);

// Whether an animation with an end (no endless loop) runs under `root`.
bool animating(QObject *root);

// Waits until no animation with an end runs under `root`, then settles its layouts: the screen stands as a
// user sees it once it has stopped moving.
[[nodiscard]] bool waitUntilStill(QWidget *root, int limitMs = patientMs);

} // namespace vyn::test
