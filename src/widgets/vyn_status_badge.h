#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

namespace vyn {

// The status case rule of every badge text: a text that upper-casing would change is shown as it is;
// otherwise it is lower-cased with its first character raised, the whole words CPU, GPU, RAM, BIOS, DDR,
// FPS, PC, PIX, GB and TB are restored to capitals and "r$" becomes "R$".
QString statusCase(const QString &text);

// A small rounded badge: the icon (or a 6-px dot) and the status-cased text, all in one colour.
class VynStatusBadge : public QWidget {
    Q_OBJECT

public:
    VynStatusBadge(const QString &label, const QColor &color, const QIcon &icon = {},
                   QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setColor(const QColor &color);
    void setIcon(const QIcon &icon);

    QString label() const { return label_; }
    // The text as the badge shows it.
    QString text() const { return text_; }
    QColor color() const { return color_; }
    bool hasIcon() const { return !icon_.isNull(); }

    // When set, a badge given less width than its size hint is drawn scaled down, whole, to fit (aligned
    // left and centred in its height), instead of being cut.
    void setScaleDownToFit(bool scaleDown);
    bool scalesDownToFit() const { return scaleDownToFit_; }
    // The factor the badge is drawn at: below 1 only when it scales down.
    double shownScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    QString text_;
    QColor color_;
    QIcon icon_;
    bool scaleDownToFit_ = false;
};

} // namespace vyn
