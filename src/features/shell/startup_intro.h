#pragma once

#include "controllers/hardware_inventory_controller.h"

#include <QFuture>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <functional>

class QTimer;

namespace vyn {

class VynText;

// Lengths of the boot screen's animations, and the clock that drives them (tests give their own).
struct VynStartupIntroTimings {
    std::chrono::milliseconds entrance{1450};      // once, from 0 to 1: fade-ins and the wordmark reveal
    std::chrono::milliseconds ambient{3200};       // repeats: moving glow, dots and the pulsing line
    std::chrono::milliseconds progressRange{7000}; // the shown progress over its whole 0-to-1 range
    std::chrono::milliseconds progressFinish{360}; // to 100 % once the scan has ended
    std::chrono::milliseconds skipFade{260};       // the skip button fading in or out
    std::chrono::milliseconds framePeriod{16};     // repaint period
    std::function<qint64()> clock;                 // milliseconds; a steady clock when empty
};

// The faint circuit board behind the boot screen: a 44-px grid, two traces with running dots and a
// drifting glow. The still parts are painted once per size into layers that each frame only blends.
class VynStartupCircuit {
public:
    // Paints the board of a `size` canvas for phase `ambient` and eased entrance `e`.
    void paint(QPainter &painter, const QSize &size, double ambient, double e);
    // The same, painted from scratch without any kept layer.
    static void paintDirect(QPainter &painter, const QSizeF &size, double ambient, double e);
    // The background with the grid at full entrance, every line painted.
    static QImage paintedBoard(const QSize &size);
    // One 44-px cell of that board, and the board of a `size` canvas under the grid's opacity `e` painted
    // from it (the background, then the board blended at `e`).
    static QImage gridCell();
    static void paintBoard(QPainter &painter, const QImage &cell, const QSize &size, double e);
    // The glow disc of a `size` canvas at full entrance.
    static QImage glowLayer(const QSize &size);
    // Starts painting the layers of a `size` canvas on a worker, so that the first paint at that size
    // finds them ready (or waits for them).
    void prepare(const QSize &size);

private:
    QImage cell_; // one cell of the background with the grid at full entrance
    QImage glow_; // the glow disc at full entrance
    QSize size_;
    QFuture<QImage> preparedGlow_;
    QSize preparedSize_;
};

// The boot screen that covers the window while the first hardware scan runs: the wordmark drawn in over
// a faint circuit board, a progress bar and status line that follow the inventory controller, and, once
// the entrance has played and while the scan runs, a button to continue while the scan goes on. It
// decides nothing about its own lifetime: the shell shows it, fades it out, removes it, and gives the
// skip button's action.
class VynStartupIntro : public QWidget {
    Q_OBJECT

public:
    static constexpr int compactBelow = 620;
    static constexpr double heldProgress = 0.86;

    explicit VynStartupIntro(
        std::function<void()> onSkip, QWidget *parent = nullptr,
        HardwareInventoryController &controller = HardwareInventoryController::instance(),
        VynStartupIntroTimings timings = {});
    ~VynStartupIntro() override;

    // Brings every animation to the clock's present time and repaints; the frame timer calls it.
    void tick();

    double entranceValue() const { return entrance_; } // raw, 0..1
    double easedEntrance() const;                      // e: ease-out cubic of the raw value
    double ambientValue() const { return ambient_; }
    double progress() const { return progress_; }
    bool isSkipAllowed() const;
    double skipOpacity() const { return skipOpacity_; }
    bool isCompact() const { return width() < compactBelow; }
    QSize wordmarkSize() const;
    // Starts painting the still parts of the board for the size the screen is about to take.
    void prepareFor(const QSize &size);

    QString headerText() const;
    QString statusText() const;
    QString percentText() const;
    QString detailText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One eased run of a value from `from` to `to`.
    struct Run {
        double from = 0;
        double to = 0;
        qint64 start = 0;
        qint64 duration = 0;
        bool easeOut = true;
        double valueAt(qint64 now) const;
        bool isDone(qint64 now) const { return now >= start + duration; }
    };

    class BootHeader;
    class AnimatedWordmark;
    class ScanStatus;
    class BootFooter;

    qint64 now() const;
    void checkScan();
    void refreshTexts();
    void relayout();

    HardwareInventoryController &controller_;
    VynStartupIntroTimings timings_;
    std::function<void()> onSkip_;
    qint64 started_ = 0;
    double entrance_ = 0;
    double ambient_ = 0;
    double progress_ = 0;
    Run progressRun_;
    double skipOpacity_ = 0;
    bool skipTarget_ = false;
    Run skipRun_;
    QTimer *frames_;
    BootHeader *header_;
    AnimatedWordmark *wordmark_;
    ScanStatus *status_;
    BootFooter *footer_;
    QWidget *centre_;
    VynStartupCircuit circuit_;
};

} // namespace vyn
