#pragma once

#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QWidget>

namespace vyn {

class VynShadowCaster;

// The cut-corner accent panel: top-left and bottom-right corners cut by 24-px diagonals, the top-right
// by a 16-px one, the bottom-left square; a faint accent gradient, an accent outline and a soft shadow.
class VynBrandModule : public QWidget {
    Q_OBJECT

public:
    VynBrandModule(QWidget *child, const QColor &accent, const QMargins &padding = QMargins(18, 18, 18, 18),
                   QWidget *parent = nullptr);

    // The outline of a module of `size`.
    static QPainterPath outline(const QSizeF &size);

    QWidget *child() const { return child_; }
    QColor accent() const { return accent_; }
    void setAccent(const QColor &accent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Border;
    QWidget *child_;
    QColor accent_;
    Border *border_;
    VynShadowCaster *shadow_;
};

} // namespace vyn
