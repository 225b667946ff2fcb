/*
 * Draws the animated preview beside the stress controls. StressPreview owns a looping 0→1
 * animation whose values go to StressLoadCanvas::setAnimationValue(), and each value triggers a
 * repaint. StressPreview::present() skips identical states, hands the state to the canvas, starts
 * or stops the loop, rewrites the caption card and places it again over the canvas. The canvas
 * paints a gradient, then the particle formation (CPU) or the mesh layers (running GPU), then the
 * dots. It counts every frame and emits gpuFrameRendered on running GPU frames, which
 * StressPreview passes on. The mesh, its colour bands and the formation points are built on first
 * use and kept in function-local statics.
 */
#include "features/stress/stress_preview.h"

#include "features/shared/page_parts.h"
#include "features/stress/stress_texts.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace vyn {

namespace {

constexpr QRgb lightOrange = 0xFFF0B564;
constexpr QRgb orange = 0xFFE58D36;
constexpr QRgb darkOrange = 0xFFAA6048;
// Equals the mesh's triangle count: (90 − 1) × (160 − 1) cells × 2 triangles = 28,302. It is used
// to report triangles per frame.
constexpr int trianglesPerLevel = 28302;
constexpr int previewHeight = 300;
// The triangles are grouped into this many paths so that each mesh layer costs 32 fills instead of
// one per triangle.
constexpr int colourBands = 32;

// Starts fast and settles: t = 0.5 gives 1 − 0.125 = 0.875.
double easeOutCubic(double t) {
    const double u = 1 - t;
    return 1 - u * u * u;
}

double easeInCubic(double t) {
    return t * t * t;
}

// The mesh's triangles as one path per colour band. A vertex colour and the diagonal gradient both follow
// (u + v) / 2, so a band's colour is their product, fixed in mesh coordinates.
struct MeshBands {
    QList<QPainterPath> paths;
    QList<QColor> colours;
};

const MeshBands &meshBands() {
    // The lambda runs only on the first call; after that every caller shares the same bands.
    static const MeshBands bands = [] {
        const StressMesh &mesh = stressMesh();
        MeshBands b;
        b.paths.resize(colourBands);
        b.colours.resize(colourBands);
        for (int i = 0; i < colourBands; ++i) {
            // Each band takes the colour at its centre: band 0 uses t = 0.5 / 32 = 0.015625.
            const double t = (i + 0.5) / colourBands;
            const QColor vertex = VynTheme::lerp(VynTheme::withOpacity(lightOrange, 0.18),
                                                 VynTheme::withOpacity(orange, 0.07), t);
            const QColor paint = VynTheme::lerp(VynTheme::color(lightOrange), VynTheme::color(darkOrange), t);
            // Colour channels are multiplied per band, and alpha comes from the vertex colour
            // alone.
            b.colours[i] = QColor::fromRgbF(vertex.redF() * paint.redF(), vertex.greenF() * paint.greenF(),
                                            vertex.blueF() * paint.blueF(), vertex.alphaF());
        }
        for (const auto &tri : mesh.triangles) {
            const QPointF a = mesh.vertices[tri[0]], c = mesh.vertices[tri[1]], d = mesh.vertices[tri[2]];
            // The sum over six coordinates divided by 6 is the mean of (x + y) / 2 over the three
            // vertices. Clamping to 0.999 keeps the band index from 0 to 31.
            const double t = std::clamp((a.x() + a.y() + c.x() + c.y() + d.x() + d.y()) / 6.0, 0.0, 0.999);
            // A triangle whose centre value is 0.5 goes to band 16.
            QPainterPath &path = b.paths[static_cast<int>(t * colourBands)];
            path.moveTo(a);
            path.lineTo(c);
            path.lineTo(d);
            path.closeSubpath();
        }
        return b;
    }();
    return bands;
}

// Spreads count points along consecutive strokes at a step of total length ÷ count, carrying an
// offset from one stroke to the next. Any shortfall is padded with the last stroke's end point, so
// exactly count points come back.
QList<QPointF> strokePoints(const QList<QLineF> &strokes, int count) {
    double total = 0;
    for (const QLineF &s : strokes)
        total += s.length();
    QList<QPointF> points;
    const double step = total / count;
    double offset = 0;
    for (const QLineF &s : strokes) {
        for (double at = offset; at < s.length() && points.size() < count; at += step)
            points.append(s.pointAt(at / s.length()));
        offset = std::fmod(offset + step - std::fmod(s.length() - offset, step), step);
    }
    while (points.size() < count)
        points.append(strokes.last().p2());
    return points;
}

} // namespace

const StressMesh &stressMesh() {
    static const StressMesh mesh = [] {
        StressMesh m;
        for (int r = 0; r < StressMesh::rows; ++r) {
            for (int k = 0; k < StressMesh::columns; ++k) {
                const double u = k / double(StressMesh::columns - 1), v = r / double(StressMesh::rows - 1);
                const double w = std::sin(12 * M_PI * u) * std::cos(9 * M_PI * v) * 0.006;
                // The same wobble w is added to x and subtracted from y, which leaves x + y equal
                // to u + v. That keeps the diagonal colour bands in meshBands() tied to the grid.
                // Vertices are stored row-major at index r × columns + k.
                m.vertices.append(QPointF(u + w, v - w));
                m.colours.append(VynTheme::lerp(VynTheme::withOpacity(lightOrange, 0.18),
                                                VynTheme::withOpacity(orange, 0.07), (u + v) / 2));
            }
        }
        for (int r = 0; r < StressMesh::rows - 1; ++r) {
            for (int k = 0; k < StressMesh::columns - 1; ++k) {
                const int c = r * StressMesh::columns + k;
                // Each grid cell is split into two triangles. Cell 0 gives (0, 160, 1) and (1,
                // 160, 161).
                m.triangles.append({c, c + StressMesh::columns, c + 1});
                m.triangles.append({c + 1, c + StressMesh::columns, c + StressMesh::columns + 1});
            }
        }
        return m;
    }();
    return mesh;
}

const QList<QPointF> &vynFormationPoints() {
    // V, Y and N drawn as strokes across the middle of the unit square.
    static const QList<QPointF> points = strokePoints(
        {QLineF(0.10, 0.32, 0.21, 0.68), QLineF(0.21, 0.68, 0.32, 0.32), QLineF(0.40, 0.32, 0.50, 0.50),
         QLineF(0.60, 0.32, 0.50, 0.50), QLineF(0.50, 0.50, 0.50, 0.68), QLineF(0.68, 0.68, 0.68, 0.32),
         QLineF(0.68, 0.32, 0.90, 0.68), QLineF(0.90, 0.68, 0.90, 0.32)},
        292);
    return points;
}

StressLoadCanvas::StressLoadCanvas(QWidget *parent)
    : QWidget(parent) {}

void StressLoadCanvas::present(const StressPreviewState &state) {
    // Only running, target and visualLevel change the picture. Figures such as fps or cpuLoad are
    // stored without repainting.
    const bool repaint = state.running != state_.running || state.target != state_.target ||
                         state.visualLevel != state_.visualLevel;
    state_ = state;
    if (repaint)
        update();
}

// Each animation tick repaints, so the frame rate follows the animation's update rate.
void StressLoadCanvas::setAnimationValue(double value) {
    value_ = value;
    update();
}

void StressLoadCanvas::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The canvas fills its panel inside the panel's border and rounded corners, which stay visible.
    QPainterPath inside;
    inside.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), VynPanel::cornerRadius - 1,
                          VynPanel::cornerRadius - 1);
    painter.setClipPath(inside);
    QLinearGradient background(QPointF(0, 0), QPointF(width(), height()));
    background.setColorAt(0, QColor(0xFF15110E));
    background.setColorAt(1, QColor(0xFF07080A));
    painter.fillRect(rect(), background);
    // An idle canvas gets angle 0 and stays still. A running canvas turns once, 2π, per animation
    // loop.
    const double angle = state_.running ? value_ * 2 * M_PI : 0;
    // Reset on every frame so that frames without a mesh report 0 layers.
    lastMeshLayers_ = 0;
    // An idle GPU target draws only the gradient and the dots.
    if (state_.target == StressTarget::cpu)
        paintFormation(painter, angle);
    else if (state_.running)
        paintMeshLayers(painter, angle);
    paintDots(painter, angle);
    ++renderedFrames_;
    if (state_.running && state_.target == StressTarget::gpu)
        Q_EMIT gpuFrameRendered();
}

void StressLoadCanvas::paintMeshLayers(QPainter &painter, double angle) {
    const MeshBands &bands = meshBands();
    painter.setPen(Qt::NoPen);
    // Each layer fills all 32 bands, so it draws the whole mesh of 28,302 triangles. A visualLevel
    // of 0 or less draws nothing.
    for (int i = 0; i < state_.visualLevel; ++i) {
        painter.save();
        painter.translate(width() / 2.0, height() / 2.0);
        // Layers turn at different speeds and alternate direction. Over one loop, layer 0 turns
        // 0.055 × 360° = 19.8° and layer 1 turns the other way by 22.68°.
        const double turn = angle * (0.055 + 0.008 * i) * (i % 2 == 0 ? 1 : -1);
        painter.rotate(turn * 180 / M_PI);
        // Every scale is above 1, so each layer overflows the canvas: layer 0 is 1.08 and layer 2
        // is 1.19. The translate by −0.5 puts the unit square's centre on the canvas centre.
        const double scale = 1.08 + 0.055 * i;
        painter.scale(scale * width(), scale * height());
        painter.translate(-0.5, -0.5);
        for (int b = 0; b < bands.paths.size(); ++b)
            painter.fillPath(bands.paths[b], bands.colours[b]);
        painter.restore();
        ++lastMeshLayers_;
    }
}

void StressLoadCanvas::paintFormation(QPainter &painter, double a) {
    // Idle, the gather factor g stays fixed at 0.92, so the mark shows mostly assembled; v only
    // matters while running.
    const double v = state_.running ? value_ : 0.48;
    double g = 0.92;
    if (state_.running)
        g = v < 0.24 ? easeOutCubic(v / 0.24) : v >= 0.78 ? easeInCubic((1 - v) / 0.22) : 1.0;
    // The pulse p ranges from 0.37 to 0.73 and repeats twice per loop.
    const double p = 0.55 + 0.18 * std::sin(2 * a);
    const double w = width(), h = height();
    const QList<QPointF> &points = vynFormationPoints();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < points.size(); ++i) {
        const double radius = std::min(std::abs(w), std::abs(h)) * (0.32 + 0.018 * (i % 11));
        const double e = 2.399963 * i + (i % 2 == 0 ? a : -a);
        const QPointF scattered(std::cos(e) * radius + w / 2, std::sin(1.17 * e) * radius * 0.64 + 0.4 * h);
        const QPointF mark(points[i].x() * w, points[i].y() * h);
        // Each point lies g of the way from its scattered spot to its letter position. The jitter
        // is scaled by 1 − g and disappears when the mark is fully formed.
        const QPointF at = scattered + (mark - scattered) * g +
                           QPointF(std::sin(3 * a + i) * (1 - g) * 4, std::cos(0.7 * i + 2 * a) * (1 - g) * 3);
        const QColor colour = VynTheme::lerp(VynTheme::color(lightOrange), VynTheme::color(orange), (i % 17) / 16.0);
        // The halo and core become more opaque as g grows: the halo reaches 0.08 + 0.09 × 0.92 ≈
        // 0.16 when idle.
        painter.setBrush(VynTheme::withOpacity(colour, 0.08 + 0.09 * g));
        const double halo = 2 * p + 5.4;
        painter.drawEllipse(at, halo, halo);
        painter.setBrush(VynTheme::withOpacity(colour, 0.42 + 0.48 * g));
        const double core = 1.2 + 0.35 * (i % 4) + 0.25 * p;
        painter.drawEllipse(at, core, core);
    }
}

void StressLoadCanvas::paintDots(QPainter &painter, double a) {
    // Idle shows 48 faint dots; running shows 180 brighter ones.
    const int n = state_.running ? 180 : 48;
    const double m = std::min(width(), height());
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < n; ++i) {
        // Dots lie along a spiral of nine turns, and groups by i % 5 turn at five different
        // speeds.
        const double c = double(i) / n * 18 * M_PI + ((i % 5) + 1) * a / 4;
        // The distance from the centre grows with i, from 20 px up to 20 + 0.62 × the smaller
        // side.
        const double d = double(i) / n * m * 0.62 + 20;
        const QPointF centre(std::cos(c) * d + width() / 2.0, std::sin(1.13 * c) * d * 0.58 + height() / 2.0);
        const QColor colour =
            VynTheme::lerp(VynTheme::color(lightOrange), VynTheme::color(orange), (std::sin(c) + 1) / 2);
        painter.setBrush(VynTheme::withOpacity(colour, state_.running ? 0.52 : 0.14));
        const double r = (i % 7) + 1.5;
        painter.drawEllipse(centre, r, r);
    }
}

StressPreview::StressPreview(std::chrono::milliseconds animationLength, QWidget *parent)
    : QWidget(parent)
    , canvas_(new StressLoadCanvas)
    , caption_(new QWidget)
    , captionIcon_(new QLabel)
    , kind_(plainText({}, 10, 900, VynTheme::mutedText))
    , figure_(plainText({}, 22, 900, VynTheme::mutedText))
    , detail_(plainText({}, 11, 700, VynTheme::secondaryText))
    , animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("stress-preview"));
    VynPanelOptions options;
    // No padding, so the canvas fills the panel up to its border.
    options.padding = {};
    panel_ = new VynPanel(canvas_, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
    setFixedHeight(previewHeight);

    figure_->setObjectName(QStringLiteral("gpu-stress-fps"));
    for (VynText *text : {kind_, figure_, detail_})
        text->setElided(true);
    // The caption is a child of the canvas and sits outside any layout, so placeCaption()
    // positions it by hand.
    caption_->setParent(canvas_);
    caption_->setObjectName(QStringLiteral("stress-preview-caption"));
    caption_->setAttribute(Qt::WA_StyledBackground);
    caption_->setStyleSheet(QStringLiteral("#stress-preview-caption { background: rgba(9, 11, 14, 200); "
                                           "border: 1px solid #3A414A; border-radius: 8px; }"));
    auto *row = new QHBoxLayout(caption_);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    captionIcon_->setFixedSize(26, 26);
    row->addWidget(captionIcon_, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(kind_);
    lines->addWidget(figure_);
    lines->addWidget(detail_);
    row->addLayout(lines, 1);

    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // The default 5 s gives a 5000 ms loop.
    animation_->setDuration(static_cast<int>(animationLength.count()));
    // A loop count of −1 repeats until present() stops it.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, canvas_,
            [this](const QVariant &value) { canvas_->setAnimationValue(value.toDouble()); });
    // Canvas resizes arrive here so the caption can be placed again.
    canvas_->installEventFilter(this);
    connect(canvas_, &StressLoadCanvas::gpuFrameRendered, this, &StressPreview::gpuFrameRendered);
    // shown_ starts empty, so this first call is never skipped and draws the default idle CPU
    // state.
    present({});
}

bool StressPreview::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void StressPreview::present(const StressPreviewState &s) {
    if (shown_ == s)
        return;
    shown_ = s;
    canvas_->present(s);
    // The animation is started only when stopped, so updates during a run do not rewind it to 0.
    if (s.running && !isAnimating())
        animation_->start();
    else if (!s.running && isAnimating())
        animation_->stop();

    const bool cpu = s.target == StressTarget::cpu;
    panel_->setColors({}, s.running ? VynTheme::color(darkOrange) : QColor());
    captionIcon_->setPixmap(vynIconPixmap(vynIcon(cpu ? QStringLiteral("memory_chip") : QStringLiteral("equalizer")),
                                          26, VynTheme::color(s.running ? orange : VynTheme::mutedText),
                                          devicePixelRatioF()));
    if (s.running)
        kind_->setText(cpu ? QStringLiteral("VYN · CARGA VERIFICÁVEL")
                           : s.nativeActive ? QStringLiteral("DIRECT3D 11 · CARGA NATIVA")
                                            : QStringLiteral("RENDERIZAÇÃO DE FALLBACK"));
    else
        kind_->setText(cpu ? QStringLiteral("FORMAÇÃO DE PARTÍCULAS") : QStringLiteral("GPU PRONTA PARA TESTE"));
    QString figure;
    // cpuLoad is shown with no decimals: 73.6 becomes "74% CPU".
    if (cpu)
        figure = !s.running ? QStringLiteral("V · Y · N")
                 : s.cpuLoad ? QString::number(*s.cpuLoad, 'f', 0) + QStringLiteral("% CPU")
                             : QStringLiteral("MEDINDO CPU…");
    else
        figure = s.running && s.fps == 0 ? QStringLiteral("MEDINDO FPS…")
                                         : QString::number(s.fps, 'f', 1) + QStringLiteral(" FPS");
    figure_->setText(figure);
    figure_->setTextColor(VynTheme::color(s.running ? lightOrange : VynTheme::mutedText));
    QString detail;
    if (s.running) {
        if (cpu)
            detail = stressPhaseLabel(s.phase);
        else if (s.nativeActive)
            detail = QStringLiteral("DIRECT3D 11 · INTENSIDADE ") + QString::number(s.nativeIntensity) +
                     QStringLiteral("%");
        else
            detail = QStringLiteral("~") +
                     QString::number(std::lround(s.visualLevel * double(trianglesPerLevel) / 1000.0)) +
                     QStringLiteral(" MIL TRIÂNGULOS/QUADRO · FALLBACK");
    }
    detail_->setText(detail);
    detail_->setVisible(s.running);
    // Changed texts can change the caption's height, so it is placed again.
    placeCaption();
}

bool StressPreview::eventFilter(QObject *watched, QEvent *event) {
    if (watched == canvas_ && event->type() == QEvent::Resize)
        placeCaption();
    return QWidget::eventFilter(watched, event);
}

void StressPreview::placeCaption() {
    // 16 px margins on each side, with width floored at 0. The card sits 14 px above the canvas's
    // bottom edge.
    const int width = std::max(canvas_->width() - 32, 0);
    const int height = caption_->sizeHint().height();
    caption_->setGeometry(16, canvas_->height() - 14 - height, width, height);
    caption_->raise();
}

} // namespace vyn
