#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace vyn {

class VynShadowCaster;

// How a VynPanel looks and reacts.
struct VynPanelOptions {
    QMargins padding{18, 18, 18, 18};
    QColor color;       // fill; invalid = the panel colour
    QColor borderColor; // 1-px border; invalid = the border colour
    std::optional<QColor> accent;
    bool hoverable = false;
    std::function<void()> onTap;
    std::chrono::milliseconds animationDuration{180};
};

// The bordered panel that holds almost every block of content. An interactive panel (hoverable, or
// with a tap action) reacts to the pointer; every change of its look animates.
class VynPanel : public QWidget {
    Q_OBJECT

public:
    using Options = VynPanelOptions;
    // Radius of the rounded corners; the 1-px border runs along them.
    static constexpr double cornerRadius = 8.0;

    // The panel takes `child` (may be null) as its content.
    explicit VynPanel(QWidget *child = nullptr, Options options = {}, QWidget *parent = nullptr);
    ~VynPanel() override;

    QWidget *child() const { return child_; }
    void setChild(QWidget *child);
    const Options &options() const { return options_; }
    void setPadding(const QMargins &padding);
    void setColors(const QColor &color, const QColor &borderColor);
    void setAccent(std::optional<QColor> accent);
    void setOnTap(std::function<void()> onTap);

    bool isInteractive() const { return options_.hoverable || bool(options_.onTap); }
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }

    // The look the panel is heading to for its present state, and the one it shows right now.
    struct Look {
        QColor fill;
        QColor border;
        double accentStrength = 0; // s of the accent gradient
        QColor shadowColor;
        double shadowBlur = 0;
        QMargins padding;
    };
    Look targetLook() const;
    Look shownLook() const { return shown_; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void refresh(bool animate = true);
    void applyLook(const Look &look);
    void updateCursor();

    Options options_;
    QWidget *child_ = nullptr;
    bool hovered_ = false;
    bool pressed_ = false;
    Look from_;
    Look shown_;
    Look target_;
    QVariantAnimation *animation_;
    VynShadowCaster *shadow_;
};

} // namespace vyn
