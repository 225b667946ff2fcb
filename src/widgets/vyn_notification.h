#pragma once

#include <QStringList>
#include <QWidget>

#include <chrono>

class QTimer;

namespace vyn {

class VynText;

// The in-window notification of a window: a floating bar at the bottom that shows one message for
// 4 s. A message given while another shows waits behind it; `hideCurrent` ends the one shown at once,
// so the next (or a message given right after) takes its place.
class VynNotificationHost : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    // The host of the window that `widget` belongs to, created on first use.
    static VynNotificationHost *of(QWidget *widget);

    // Queues `message` (outside text is shown as plain text).
    void showMessage(const QString &message);
    // Ends the message shown now; the next waiting one follows.
    void hideCurrent();
    // Drops the message shown and every waiting one.
    void clear();

    QString currentMessage() const { return current_; }
    QStringList pendingMessages() const { return queue_; }
    bool isShowing() const { return showing_; }

    void setDisplayDuration(std::chrono::milliseconds duration) { duration_ = duration; }
    std::chrono::milliseconds displayDuration() const { return duration_; }

Q_SIGNALS:
    void messageShown(const QString &message);
    void messageHidden(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit VynNotificationHost(QWidget *window);
    void showNext();
    void place();

    QWidget *window_;
    VynText *text_;
    QTimer *timer_;
    QString current_;
    QStringList queue_;
    bool showing_ = false;
    std::chrono::milliseconds duration_ = defaultDuration;
};

} // namespace vyn
