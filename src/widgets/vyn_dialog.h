#pragma once

#include <QWidget>

namespace vyn {

// A dialog inside the window: a dimmed barrier over the whole window with the dialog's surface in the
// middle. It never blocks in a nested event loop: open it and wait for `finished`.
class VynDialog : public QWidget {
    Q_OBJECT

public:
    enum class Kind {
        closesOnOutsideClick, // a tap on the barrier closes it (result 0); Escape closes it
        ignoresOutsideClick,  // only its own actions or Escape close it
        refusesEscape,        // neither the barrier nor Escape closes it, until allowed again
    };

    // `content` is shown on the dialog's surface; `anchor` is any widget of the window to cover.
    VynDialog(QWidget *content, Kind kind, QWidget *anchor);

    Kind kind() const { return kind_; }
    QWidget *content() const { return content_; }
    // Whether Escape (the system's back action) may close it now; only a dialog of kind refusesEscape
    // starts without it.
    void setEscapeAllowed(bool allowed) { escapeAllowed_ = allowed; }
    bool isEscapeAllowed() const { return escapeAllowed_; }
    // Space between the surface and the window's edges (24 px) and the surface's largest width.
    void setInsets(int inset) {
        inset_ = inset;
        place();
    }
    void setMaximumSurfaceWidth(int width) {
        maxSurfaceWidth_ = width;
        place();
    }
    // A transparent surface lets the content draw its own panel.
    void setSurfaceVisible(bool visible);
    QWidget *surface() const;

    void open();
    void done(int result);
    void accept() { done(1); }
    void reject() { done(0); }
    int result() const { return result_; }
    bool isOpen() const { return open_; }

Q_SIGNALS:
    void finished(int result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Surface;
    void place();

    Kind kind_;
    QWidget *content_;
    Surface *surface_;
    int inset_ = 24;
    int maxSurfaceWidth_ = 560;
    bool escapeAllowed_;
    bool open_ = false;
    int result_ = 0;
};

} // namespace vyn
