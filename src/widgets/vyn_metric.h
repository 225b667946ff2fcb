#pragma once

#include "widgets/vyn_panel.h"

#include <QIcon>

#include <chrono>

class QVariantAnimation;

namespace vyn {

class VynLabel;
class VynText;

// The big value of a metric tile. A new text fades in while it slides up from 0.12 of its height
// below; the old text leaves the reverse way. The same text again changes nothing.
class VynValueSwitcher : public QWidget {
    Q_OBJECT

public:
    explicit VynValueSwitcher(const QString &text, const QFont &font,
                              std::chrono::milliseconds duration = std::chrono::milliseconds(320),
                              QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return text_; }
    QString leavingText() const { return leaving_; }
    bool isSwitching() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QString leaving_;
    QVariantAnimation *animation_;
    double progress_ = 1.0;
};

// A metric tile: an icon box, a caption, a big value and a grey line under it, in a hoverable panel.
class VynMetric : public VynPanel {
    Q_OBJECT

public:
    VynMetric(const QIcon &icon, const QString &label, const QString &value, const QString &caption,
              const QColor &color, QWidget *parent = nullptr,
              std::chrono::milliseconds valueDuration = std::chrono::milliseconds(320));

    // Rebuilds the tile; a changed value animates, the same value does not.
    void setValue(const QString &value);
    void setCaption(const QString &caption);
    void setLabel(const QString &label);
    void setColor(const QColor &color);
    void setIcon(const QIcon &icon);

    QString value() const;
    VynValueSwitcher *valueView() const { return value_; }
    VynText *captionLabel() const { return caption_; }
    VynLabel *labelView() const { return label_; }

private:
    class IconBox;
    IconBox *iconBox_;
    VynLabel *label_;
    VynValueSwitcher *value_;
    VynText *caption_;
};

} // namespace vyn
