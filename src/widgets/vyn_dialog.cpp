/*
 * Shows a modal dialog inside the window instead of in a separate one. The dialog widget covers
 * the whole top-level window and paints a translucent black barrier, with a centred Surface child
 * that holds the content. open() places, shows and focuses it; done() hides it, emits `finished`
 * and schedules deletion if the dialog still exists. An event filter on the window re-centres it
 * on resize while it is open, and `kind` decides whether barrier clicks and Escape reject it.
 */
#include "widgets/vyn_dialog.h"

#include "theme/vyn_theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vyn {

class VynDialog::Surface : public QWidget {
public:
    explicit Surface(QWidget *parent)
        : QWidget(parent) {}
    bool painted = true;

protected:
    void paintEvent(QPaintEvent *) override {
        // With `painted` off, nothing is drawn, and the content shows through as its own panel.
        if (!painted)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(VynTheme::color(VynTheme::border), 1.0));
        painter.setBrush(VynTheme::color(VynTheme::panel));
        // The half-pixel inset puts the 1 px pen on pixel centres so the edge stays sharp.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    }
    // Taps on the surface never reach the barrier.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

VynDialog::VynDialog(QWidget *content, Kind kind, QWidget *anchor)
    : QWidget(anchor->window())
    , kind_(kind)
    , content_(content)
    , surface_(new Surface(this))
    , escapeAllowed_(kind != Kind::refusesEscape) {
    setObjectName(QStringLiteral("vyn-dialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(surface_);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content_)
        layout->addWidget(content_);
    // Watches the window so a resize can re-centre an open dialog.
    parentWidget()->installEventFilter(this);
    hide();
}

void VynDialog::setSurfaceVisible(bool visible) {
    surface_->painted = visible;
    surface_->update();
}

QWidget *VynDialog::surface() const {
    return surface_;
}

void VynDialog::open() {
    open_ = true;
    place();
    show();
    raise();
    // Focusing the dialog first makes Escape reach keyPressEvent even when the surface has nothing
    // focusable; after that, the first focus-chain widget inside the surface takes the focus.
    setFocus(Qt::OtherFocusReason);
    if (QWidget *first = surface_->nextInFocusChain(); first && surface_->isAncestorOf(first))
        first->setFocus(Qt::TabFocusReason);
}

void VynDialog::done(int result) {
    // A second call is ignored, so `finished` fires once per opening.
    if (!open_)
        return;
    open_ = false;
    result_ = result;
    hide();
    // A slot on `finished` may delete the dialog; the guard keeps `testAttribute` and deleteLater
    // from running on a destroyed object.
    const QPointer<VynDialog> self(this);
    Q_EMIT finished(result);
    if (self && testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void VynDialog::place() {
    QWidget *window = parentWidget();
    setGeometry(window->rect());
    // For a 1000 × 700 window with the defaults, the available width is 952, the surface is 560
    // wide at x = 220, and its height is capped at 652.
    const int available = std::max(0, width() - inset_ * 2);
    const int w = std::min(available, maxSurfaceWidth_);
    const int wanted = surface_->layout()->hasHeightForWidth() ? surface_->layout()->totalHeightForWidth(w)
                                                               : surface_->sizeHint().height();
    const int h = std::min(std::max(0, height() - inset_ * 2), wanted);
    surface_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

bool VynDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && open_)
        place();
    // Returning false lets the window handle its own resize normally.
    return false;
}

void VynDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape is accepted even when it is not allowed, so it never passes on to the widgets
        // below.
        event->accept();
        if (escapeAllowed_)
            reject();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VynDialog::mousePressEvent(QMouseEvent *event) {
    // Every press on the barrier is accepted, so nothing under the dialog receives it.
    event->accept();
    if (kind_ == Kind::closesOnOutsideClick && !surface_->geometry().contains(event->position().toPoint()))
        reject();
}

void VynDialog::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Black at alpha 138 of 255 dims the window behind the barrier.
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

} // namespace vyn
