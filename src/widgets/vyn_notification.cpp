/*
 * Shows short messages one at a time as a rounded bar across the bottom of a top-level window.
 * of() finds the window's host or creates it. showMessage queues text, showNext takes the first
 * entry, and the single-shot timer's timeout calls hideCurrent, which emits `messageHidden` and
 * moves on to the next message. An event filter on the window keeps the bar placed on resize and
 * raised above children added later.
 */
#include "widgets/vyn_notification.h"

#include "theme/vyn_theme.h"
#include "widgets/vyn_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace vyn {

namespace {
constexpr int marginLeft = 15;
constexpr int marginRight = 15;
constexpr int marginBottom = 10;
} // namespace

VynNotificationHost::VynNotificationHost(QWidget *window)
    : QWidget(window)
    , window_(window)
    , text_(new VynText(QString(), VynTheme::font(14, 400)))
    , timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("vyn-notification"));
    text_->setTextColor(VynTheme::color(VynTheme::text));
    text_->setWordWrap(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(text_);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &VynNotificationHost::hideCurrent);
    window_->installEventFilter(this);
    hide();
}

VynNotificationHost *VynNotificationHost::of(QWidget *widget) {
    QWidget *window = widget->window();
    // Only direct children of the window are searched, and a new host is created as one, so later
    // calls reuse it.
    if (auto *host = window->findChild<VynNotificationHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new VynNotificationHost(window);
}

void VynNotificationHost::showMessage(const QString &message) {
    queue_.append(message);
    // While a message is showing, new ones wait in the queue.
    if (!showing_)
        showNext();
}

void VynNotificationHost::hideCurrent() {
    timer_->stop();
    // With nothing showing, no signal is emitted; the timer is stopped first in any case.
    if (!showing_)
        return;
    const QString ended = current_;
    current_.clear();
    showing_ = false;
    hide();
    Q_EMIT messageHidden(ended);
    showNext();
}

void VynNotificationHost::clear() {
    queue_.clear();
    // The queue is emptied first, so the showNext inside hideCurrent finds nothing to show.
    hideCurrent();
}

void VynNotificationHost::showNext() {
    if (showing_ || queue_.isEmpty())
        return;
    current_ = queue_.takeFirst();
    showing_ = true;
    text_->setText(current_);
    place();
    show();
    raise();
    // When the timer fires, hideCurrent removes the message and shows the next.
    timer_->start(duration_);
    Q_EMIT messageShown(current_);
}

void VynNotificationHost::place() {
    // In an 800 px wide window the bar is 770 px wide at x = 15, and its height follows the
    // wrapped text at that width.
    const int width = std::max(0, window_->width() - marginLeft - marginRight);
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    setGeometry(marginLeft, window_->height() - marginBottom - height, width, height);
}

bool VynNotificationHost::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_ && event->type() == QEvent::Resize && isVisible())
        place();
    if (watched == window_ && event->type() == QEvent::ChildAdded && isVisible())
        QTimer::singleShot(0, this, [this] { raise(); });
    return false;
}

void VynNotificationHost::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VynTheme::color(VynTheme::strongBorder), 1.0));
    painter.setBrush(VynTheme::color(VynTheme::raisedSurface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}

} // namespace vyn
