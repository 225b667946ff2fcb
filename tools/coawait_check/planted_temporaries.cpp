// The planted case of the co_await check: every line marked "flagged" holds a temporary with a destructor in
// a co_await operand and must be reported; every other line names its values first and must not be. This
// file is only read by the check, never compiled into a program.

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
    const std::function<void()> onDone = [label] { (void)label; };
    sum += co_await callback(onDone);
    QCoro::Task<int> inner = byValue(label);
    sum += co_await awaiting(std::move(inner));
    const Service service{label};
    sum += co_await service.run();
    sum += co_await byReference(service.name);
    const auto echo = [label] { return label; };
    sum += co_await generic(echo);
    // A closure without captures has no destructor to run twice.
    sum += co_await generic([] { return 1; });
    sum += co_await byValue(std::move(label));
    co_return sum;
}

} // namespace planted
