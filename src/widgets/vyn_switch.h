#pragma once

#include <QAbstractButton>

namespace vyn {

// The theme's on/off switch: an accent track with a thumb in the background colour when on, a raised
// track with a thumb in the muted text colour when off. Checkable; toggles on click and Space.
class VynSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit VynSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {52, 32}; }
    QColor trackColor() const;
    QColor thumbColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vyn
