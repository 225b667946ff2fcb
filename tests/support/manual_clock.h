#pragma once

// A clock the test moves by hand, for code that takes its waits from an injected starter (such as
// VynCoreShellOptions::startupWait): a wait ends only when advance() reaches its end, however slow the machine.

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

namespace vyn::test {

class ManualClock {
public:
    using Duration = std::chrono::milliseconds;

    // The time since the clock was made.
    Duration now() const { return now_; }
    qint64 nowMs() const { return now_.count(); }
    // How many waits have been started and have neither ended nor been stopped.
    int runningWaits() const { return static_cast<int>(waits_.size()); }

    // Starts a wait that runs `elapsed` once the clock has moved `interval` on, unless `owner` is gone or the
    // returned function stopped it first.
    std::function<void()> start(QObject *owner, Duration interval, std::function<void()> elapsed) {
        const int id = nextId_++;
        waits_.append(Wait{id, now_ + interval, owner, std::move(elapsed)});
        return [this, id] { forget(id); };
    }

    // The starter to inject.
    std::function<std::function<void()>(QObject *, Duration, std::function<void()>)> starter() {
        return [this](QObject *owner, Duration interval, std::function<void()> elapsed) {
            return start(owner, interval, std::move(elapsed));
        };
    }

    // Moves the clock on by `step`, ending each wait whose end comes on the way at that end, in order of the
    // ends (then of the starts); a wait started by one that ends is counted from that moment.
    void advance(Duration step) {
        const Duration target = now_ + step;
        while (true) {
            qsizetype next = -1;
            for (qsizetype i = 0; i < waits_.size(); ++i)
                if (waits_[i].end <= target && (next < 0 || waits_[i].end < waits_[next].end))
                    next = i;
            if (next < 0)
                break;
            const Wait wait = waits_.takeAt(next);
            now_ = wait.end;
            if (wait.owner)
                wait.elapsed();
        }
        now_ = target;
    }

private:
    struct Wait {
        int id;
        Duration end;
        QPointer<QObject> owner;
        std::function<void()> elapsed;
    };

    void forget(int id) {
        for (qsizetype i = 0; i < waits_.size(); ++i)
            if (waits_[i].id == id) {
                waits_.removeAt(i);
                return;
            }
    }

    Duration now_{0};
    int nextId_ = 0;
    QList<Wait> waits_;
};

} // namespace vyn::test
