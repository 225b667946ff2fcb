#include "support/waiting.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace vyn::test {

namespace {

// Counts the events the application delivers while it is installed.
class DeliveredEvents : public QObject {
public:
    DeliveredEvents() { qApp->installEventFilter(this); }
    ~DeliveredEvents() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *) override {
        ++count;
        return false;
    }
};

// Rounds after which a loop that keeps finding work gives up: work that never ends (an endless animation, a
// spinner) keeps delivering events, and only a bound ends such a round.
constexpr int roundLimit = 50;

QList<QRect> geometriesUnder(const QList<QPointer<QWidget>> &windows) {
    QList<QRect> geometries;
    for (QWidget *window : windows) {
        if (!window)
            continue;
        geometries.append(window->geometry());
        for (const QWidget *widget : window->findChildren<QWidget *>())
            geometries.append(widget->geometry());
    }
    return geometries;
}

void activateLayouts(QWidget *window) {
    if (QLayout *layout = window->layout())
        layout->activate();
    for (QWidget *widget : window->findChildren<QWidget *>())
        if (QLayout *layout = widget->layout())
            layout->activate();
}

} // namespace

void drainEvents() {
    DeliveredEvents delivered;
    for (int round = 0; round < roundLimit; ++round) {
        delivered.count = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (delivered.count == 0)
            return;
    }
}

void settleLayouts(QWidget *root) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPointer<QWidget>> windows;
    if (root)
        windows.append(root->window());
    else
        for (QWidget *window : QApplication::topLevelWidgets())
            windows.append(window);
    for (int round = 0; round < roundLimit; ++round) {
        const QList<QRect> before = geometriesUnder(windows);
        // Besides the layout requests, the calls a resize queued (a row that rearranges itself) come now.
        QCoreApplication::sendPostedEvents();
        for (QWidget *window : windows)
            if (window)
                activateLayouts(window);
        QCoreApplication::sendPostedEvents();
        if (geometriesUnder(windows) == before)
            return;
    }
}

bool animating(QObject *root) {
    for (const QAbstractAnimation *animation : root->findChildren<QAbstractAnimation *>())
        if (animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0)
            return true;
    return false;
}

bool waitUntilStill(QWidget *root, int limitMs) {
    if (!waitUntil([root] { return !animating(root); }, limitMs))
        return false;
    settleLayouts(root);
    return true;
}

} // namespace vyn::test
