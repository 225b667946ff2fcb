#pragma once

#include "services/stress/stress_load_control.h"
#include "services/stress/stress_workloads.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <array>

#include <chrono>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace vyn {

class VynPanel;
class VynText;

// What the preview shows at a moment of the run.
struct StressPreviewState {
    bool running = false; // the engine is starting or running
    StressTarget target = StressTarget::cpu;
    double fps = 0;
    int visualLevel = 1;
    bool nativeActive = false;
    int nativeIntensity = 0;
    std::optional<double> cpuLoad;
    StressWorkloadPhase phase = StressWorkloadPhase::integerAndCache;

    bool operator==(const StressPreviewState &) const = default;
};

// The load mesh of the fallback GPU scene: 90 × 160 vertices in the unit square and 28,302 triangles, the first
// (0, 160, 1) and (1, 160, 161). Built once and kept.
struct StressMesh {
    static constexpr int rows = 90;
    static constexpr int columns = 160;
    QList<QPointF> vertices;
    QList<QColor> colours;
    QList<std::array<int, 3>> triangles;
};
const StressMesh &stressMesh();
// The 292 points of the product mark in the unit square, built once.
const QList<QPointF> &vynFormationPoints();

// The canvas of the preview: a dark gradient, for the CPU the particle formation of the mark, for a running
// GPU run the fallback load (the whole mesh drawn `visualLevel` times per frame), and orbiting dots. It
// repaints on every tick of the 5 s animation while running and tells each frame it has rendered.
class StressLoadCanvas : public QWidget {
    Q_OBJECT

public:
    explicit StressLoadCanvas(QWidget *parent = nullptr);

    void present(const StressPreviewState &state);
    void setAnimationValue(double value);
    // Mesh layers drawn in the last frame.
    int lastMeshLayers() const { return lastMeshLayers_; }
    qint64 renderedFrames() const { return renderedFrames_; }

Q_SIGNALS:
    // After each frame rendered while a GPU run goes on.
    void gpuFrameRendered();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintMeshLayers(QPainter &painter, double angle);
    void paintFormation(QPainter &painter, double angle);
    void paintDots(QPainter &painter, double angle);

    StressPreviewState state_;
    double value_ = 0;
    int lastMeshLayers_ = 0;
    qint64 renderedFrames_ = 0;
};

// The animated panel beside the stress controls: the canvas and the caption card naming what runs with its
// live figure (key "gpu-stress-fps"). The 5 s animation repeats while a run goes on.
class StressPreview : public QWidget {
    Q_OBJECT

public:
    explicit StressPreview(std::chrono::milliseconds animationLength = std::chrono::seconds(5),
                           QWidget *parent = nullptr);

    void present(const StressPreviewState &state);
    StressLoadCanvas *canvas() const { return canvas_; }
    bool isAnimating() const;

Q_SIGNALS:
    void gpuFrameRendered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeCaption();

    VynPanel *panel_;
    StressLoadCanvas *canvas_;
    QWidget *caption_;
    QLabel *captionIcon_;
    VynText *kind_;
    VynText *figure_;
    VynText *detail_;
    QVariantAnimation *animation_;
    std::optional<StressPreviewState> shown_;
};

} // namespace vyn
