#pragma once

#include <QPixmap>
#include <QWidget>

namespace vyn {

// The page background behind every screen: a dark diagonal gradient with a warm glow beyond the
// top-right corner and a fainter one beyond the bottom-left. It ignores the pointer. The painting is
// kept per size, so repaints of the pages above it cost one pixmap draw.
class VynWorkspaceBackdrop : public QWidget {
    Q_OBJECT

public:
    explicit VynWorkspaceBackdrop(QWidget *parent = nullptr);

    // Paints the backdrop of a `size` area.
    static void paintBackdrop(QPainter &painter, const QSizeF &size);
    int cacheBuilds() const { return builds_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap cache_;
    int builds_ = 0;
};

} // namespace vyn
