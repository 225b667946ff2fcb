// The planted case of the co_await check: every line marked "flagged" holds a temporary with a destructor in
// a co_await operand, a braced aggregate or capturing lambda with a destructor anywhere in a full-expression
// that awaits or yields, or a co_await in the condition of an if, while, for or switch, and must be reported;
// every other line names its values first and must not be. This file is only read by the check, never
// compiled into a program.

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroGenerator>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace planted {

struct Confirmation {
    int target;
    QString label;
};

struct Service {
    QString name;
    QCoro::Task<int> run() const;
};

QCoro::Task<int> byValue(QString text);
QCoro::Task<int> byReference(const QString &text);
QCoro::Task<int> listed(QStringList list);
QCoro::Task<int> withDefault(int count, QStringList list = {});
QCoro::Task<int> callback(std::function<void()> onDone);
QCoro::Task<int> awaiting(QCoro::Task<int> inner);
template <typename F> QCoro::Task<int> generic(F &&function) {
    function();
    co_return 1;
}
QString made();
int useConfirmation(Confirmation confirmation);
int useCallback(std::function<int()> function);
template <typename F> int use(F &&function) {
    return function();
}

// An awaitable that holds a text, and one that holds nothing to destroy.
struct Awaitable {
    QString label;
    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> waiting) const;
    int await_resume() const;
};
struct Pause {
    int milliseconds;
    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> waiting) const;
    void await_resume() const;
};
struct Pair {
    Confirmation first;
    Confirmation second;
};

QCoro::Task<int> temporaries(std::function<QCoro::Task<bool>(Confirmation)> confirm, QString label) {
    int sum = 0;
    sum += co_await confirm(Confirmation{1, label}) ? 1 : 0; // flagged
    sum += co_await byValue(QStringLiteral("literal"));      // flagged
    sum += co_await byReference("text");                     // flagged
    sum += co_await byReference(made());                     // flagged
    sum += co_await byValue(label.trimmed());                // flagged
    sum += co_await listed({label, label});                  // flagged
    sum += co_await listed(QStringList());                   // flagged
    sum += co_await withDefault(1);                          // flagged
    sum += co_await callback([label] { (void)label; });      // flagged
    sum += co_await callback([] {});                         // flagged
    sum += co_await awaiting(byValue(label));                // flagged
    sum += co_await Service{label}.run();                    // flagged
    sum += co_await generic([label] { return label; });      // flagged
    co_return sum;
}

QCoro::Task<int> named(std::function<QCoro::Task<bool>(Confirmation)> confirm, QString label) {
    int sum = 0;
    const Confirmation confirmation{1, label};
    sum += co_await confirm(confirmation) ? 1 : 0;
    sum += co_await byValue(label);
    sum += co_await byReference(label);
    const QStringList list{label, label};
    sum += co_await listed(list);
    sum += co_await withDefault(1, list);
    const std::function<void()> onDone = [label] {
        (void)label;
    };
    sum += co_await callback(onDone);
    QCoro::Task<int> inner = byValue(label);
    sum += co_await awaiting(std::move(inner));
    const Service service{label};
    sum += co_await service.run();
    sum += co_await byReference(service.name);
    const auto echo = [label] {
        return label;
    };
    sum += co_await generic(echo);
    // A closure without captures has no destructor to run twice.
    sum += co_await generic([] { return 1; });
    sum += co_await byValue(std::move(label));
    co_return sum;
}

// Outside the co_await operand, in the same full-expression.
QCoro::Task<int> wholeExpression(QString label) {
    int sum = useConfirmation(Confirmation{1, label}) + co_await byValue(label);    // flagged
    sum += co_await byValue(label) + useConfirmation(Confirmation{1, label});       // flagged
    sum += useConfirmation({1, label}) + co_await byValue(label);                   // flagged
    sum += useCallback([label] { return label.size(); }) + co_await byValue(label); // flagged
    sum += co_await byValue(label) + use([label] { return label.size(); });         // flagged
    if (useConfirmation(Confirmation{1, label}) + co_await byValue(label) > 0) {    // flagged
        ++sum;
    }
    const Confirmation awaited{co_await byValue(label), label};                            // flagged
    const Confirmation assigned = {co_await byValue(label), label};                        // flagged
    sum += use([label, count = co_await byValue(label)] { return label.size() + count; }); // flagged
    sum += co_await Awaitable{label};                                                      // flagged
    sum += useConfirmation(Pair{{1, label}, {2, label}}.first) + co_await byValue(label);  // flagged
    co_return sum + awaited.target + assigned.target;
}

QCoro::Task<Confirmation> returned(QString label) {
    co_return Confirmation{co_await byValue(label), label}; // flagged
}

QCoro::Generator<int> yielded(QString label) {
    co_yield useConfirmation(Confirmation{1, label}); // flagged
    co_yield use([label] { return label.size(); });   // flagged
}

QCoro::Generator<Confirmation> yieldedAggregate(QString label) {
    co_yield Confirmation{1, label}; // flagged
}

QCoro::AsyncGenerator<int> yieldedAfterAwait(QString label) {
    co_await byValue(label);
    co_yield useConfirmation(Confirmation{1, label}); // flagged
}

const auto lambdaCoroutine = [](QString label) -> QCoro::Task<int> {
    co_return useConfirmation(Confirmation{1, label}) + co_await byValue(label); // flagged
};

QCoro::Task<int> namedInWholeExpression(QString label) {
    const Confirmation confirmation{1, label};
    int sum = useConfirmation(confirmation) + co_await byValue(label);
    const auto size = [label] {
        return label.size();
    };
    sum += use(size) + co_await byValue(label);
    sum += useCallback(size) + co_await byValue(label);
    // A plain temporary outside the operand, a lambda that captures by reference and an aggregate with
    // nothing to destroy are destroyed once.
    sum += made().size() + co_await byValue(label);
    sum += use([&label] { return label.size(); }) + co_await byValue(label);
    co_await Pause{1};
    const Awaitable awaitable{label};
    sum += co_await awaitable;
    const int first = co_await byValue(label);
    const Confirmation later{first, label};
    sum += later.target;
    // An aggregate or lambda in a statement of its own, beside awaiting ones.
    sum += useConfirmation(Confirmation{2, label});
    const auto task = [label]() -> QCoro::Task<int> {
        co_return co_await byValue(label);
    };
    sum += co_await task();
    co_return sum;
}

QCoro::Task<bool> exited(int milliseconds);
QCoro::Task<int> counted(int limit);

// A co_await in a condition, in a coroutine without a named local: GCC 12 crashes once the awaited task really
// suspends.
QCoro::Task<int> awaitedInConditions(int limit) {
    if (co_await exited(limit)) { // flagged
        co_return 1;
    }
    if (!co_await exited(limit)) // flagged
        co_return 2;
    if (const bool done = co_await exited(limit)) // flagged
        co_return done ? 3 : 4;
    while (!co_await exited(limit)) { // flagged
    }
    while (co_await exited(limit) && limit > 0) // flagged
        --limit;
    for (int step = 0; co_await exited(step); ++step) { // flagged
    }
    switch (co_await counted(limit)) { // flagged
    case 0:
        co_return 5;
    default:
        break;
    }
    co_return 0;
}

// The same conditions with the awaited value named first.
QCoro::Task<int> awaitedBeforeConditions(int limit) {
    const bool done = co_await exited(limit);
    if (done)
        co_return 1;
    bool ended = false;
    while (!ended)
        ended = co_await exited(limit);
    for (int step = 0; step < limit; ++step) {
        const bool stepped = co_await exited(step);
        if (!stepped)
            break;
    }
    if (limit > 0)
        co_await exited(limit);
    const int chosen = co_await counted(limit);
    switch (chosen) {
    case 0:
        co_return 5;
    default:
        break;
    }
    co_return 0;
}

QCoro::Generator<int> yieldedNamed(QString label) {
    const Confirmation confirmation{1, label};
    co_yield useConfirmation(confirmation);
}

} // namespace planted
