#pragma once

#include <QGraphicsEffect>
#include <QPointer>
#include <QVariantAnimation>

#include <chrono>
#include <functional>

class QWidget;

namespace vyn {

// Opens and closes a box by animating its maximum height between nothing and its natural height along an
// ease-out cubic curve. Closing hides the box at the end and then runs the given step; a zero length
// applies each change at once. The limit is lifted once a box stands open, so it follows its contents.
class CompareHeightReveal : public QVariantAnimation {
    Q_OBJECT

public:
    CompareHeightReveal(QWidget *box, std::chrono::milliseconds length, const QString &key);

    bool isOpen() const { return open_; }
    void setOpen(bool open, std::function<void()> afterClosing = {});

private:
    void settle();

    QWidget *box_;
    bool open_;
    std::function<void()> afterClosing_;
};

// Draws its widget part of the way into place: at `progress` 0 transparent, 2.5 % of its height below its
// place and at 98.5 % of its size; at 1 fully in place. Values past 1 (an overshooting curve) carry on.
class CompareSwitchEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit CompareSwitchEffect(QObject *parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double progress);

protected:
    void draw(QPainter *painter) override;

private:
    double progress_ = 0;
};

// Replaces one widget of a holder by another: the new one comes in along an ease-out-back curve
// ("compare-switch-in") while a picture of the old one, which is deleted at once, leaves along an ease-in cubic
// curve ("compare-switch-out"), both over `length`. Nothing moves for a zero length.
class CompareSwitcher : public QObject {
    Q_OBJECT

public:
    CompareSwitcher(QWidget *holder, std::chrono::milliseconds length);

    // Puts `incoming` in the holder's layout in place of `outgoing` (none: no motion). The old widget is
    // deleted later, as it may be the sender of the change.
    void replace(QWidget *outgoing, QWidget *incoming);

private:
    QWidget *holder_;
    QVariantAnimation *in_;
    QVariantAnimation *out_;
    QPointer<QWidget> entering_;
    QPointer<QWidget> ghost_;
};

} // namespace vyn
