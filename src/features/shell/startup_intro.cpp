/*
 * Draws the startup screen shown during the hardware scan: a painted circuit backdrop, a header
 * with a state dot, the animated wordmark, the scan status with its bar, and a footer with a skip
 * button. A timer calls tick every frame period. Each tick derives the entrance, the ambient
 * phase, the progress and the skip opacity from the clock and the scan state, then pushes them
 * into the children and places them. Progress eases towards a held value while scanning, then
 * towards 1 once the scan ends. VynStartupCircuit caches a grid cell and a per-size glow image,
 * which prepare can build in the background.
 */
#include "features/shell/startup_intro.h"

#include "theme/vyn_theme.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_shadow.h"
#include "widgets/vyn_text.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vyn {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;
// Room around the wordmark's box for the glow of the reveal edge.
constexpr int wordmarkPad = 30;

// Both easings clamp first, so callers can pass a raw phase ratio that is negative before the
// phase starts or above 1 after it ends.
double easeOutCubic(double t) {
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(t, 0.0, 1.0));
}
double easeInOutCubic(double t) {
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(std::clamp(t, 0.0, 1.0));
}

// Milliseconds since the first call, from a monotonic timer started on that call; the
// function-local static is initialised only once.
qint64 steadyMilliseconds() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// The detail line shown while no scan result is available.
QString idleLine() {
    return QStringLiteral("Processador  ·  GPU  ·  Memória  ·  Armazenamento");
}

VynText *makeText(const QString &text, const QFont &font, QRgb color) {
    auto *label = new VynText(text, font);
    label->setTextColor(VynTheme::color(color));
    return label;
}

// The text button of the footer; it draws itself so it can fade without a graphics effect.
class SkipButton : public QAbstractButton {
public:
    // The footer disables it at construction and opacity_ starts at 0, so it neither paints nor
    // reacts until the footer allows it.
    SkipButton() {
        setText(QStringLiteral("CONTINUAR EM SEGUNDO PLANO"));
        setObjectName(QStringLiteral("skip-startup-intro"));
        setFont(VynTheme::font(14, 700));
        setCursor(Qt::PointingHandCursor);
        // Hover tracking makes entering and leaving repaint, which the hover fill needs.
        setAttribute(Qt::WA_Hover);
    }
    void setOpacity(double opacity) {
        // Repaints only on a real change, because the footer sets the opacity every frame.
        if (opacity_ != opacity) {
            opacity_ = opacity;
            update();
        }
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // The text width plus 12 px on each side, 32 px high.
        return {fm.horizontalAdvance(text()) + 24, 32};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // At zero opacity nothing is painted.
        if (opacity_ <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity_);
        // The hover fill appears only while enabled: light accent at 8 % on hover and 12 % while
        // pressed.
        if (isEnabled() && (underMouse() || isDown())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(VynTheme::withOpacity(VynTheme::lightAccent, isDown() ? 0.12 : 0.08));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        painter.setFont(font());
        painter.setPen(VynTheme::color(VynTheme::lightAccent));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    double opacity_ = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Header: the state dot (painted by the screen, for its glow), the state text and the brand.

class VynStartupIntro::BootHeader : public QWidget {
public:
    BootHeader()
        : state_(makeText(QString(), VynTheme::font(9, 800, 1.65), VynTheme::secondaryText))
        , brand_(makeText(QStringLiteral("VYN // CORE"), VynTheme::font(9, 800, 1.35), VynTheme::mutedText)) {
        state_->setObjectName(QStringLiteral("startup-intro-header"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(18, 0, 0, 0); // the 8-px dot and 10 px
        row->setSpacing(0);
        row->addWidget(state_);
        row->addStretch(1);
        row->addWidget(brand_);
    }
    // Success wins over failure in the text. The layout is re-activated only when the text
    // changed, so the label takes its new width in the same frame.
    void set(bool succeeded, bool failed, double e) {
        const QString text = succeeded ? QStringLiteral("SISTEMA PRONTO")
                             : failed  ? QStringLiteral("INICIALIZAÇÃO CONCLUÍDA")
                                       : QStringLiteral("INICIALIZAÇÃO LOCAL");
        if (text != state_->text()) {
            state_->setText(text);
            layout()->activate();
        }
        state_->setOpacity(e);
        brand_->setOpacity(e);
        // The dot colour is only stored here; VynStartupIntro::paintEvent draws the dot and its
        // glow.
        dotColor = failed ? VynTheme::warning : succeeded ? VynTheme::success : VynTheme::accent;
    }
    QString text() const { return state_->text(); }
    QRgb dotColor = VynTheme::accent;

private:
    VynText *state_;
    VynText *brand_;
};

// ---------------------------------------------------------------------------------------------------
// Wordmark: "VYN" revealed from the left over its outline, "C O R E" and the pulsing line.

class VynStartupIntro::AnimatedWordmark : public QWidget {
public:
    AnimatedWordmark() { setCompact(false); }

    void setCompact(bool compact) {
        compact_ = compact;
        // Normal size is 430 × 158 and compact is 280 × 112; relayout tells the two modes apart by
        // this width.
        box_ = compact ? QSize(280, 112) : QSize(430, 158);
        const QFont font = VynTheme::font(compact ? 82 : 118, 900, -7);
        word_ = QPainterPath();
        // addText puts the baseline at y 0, so the glyphs sit above the origin; the translation
        // subtracts the bounds' left and top to centre the ink in the box, shifted right by the
        // pad.
        word_.addText(0, 0, font, QStringLiteral("VYN"));
        const QRectF bounds = word_.boundingRect();
        word_.translate(wordmarkPad + (box_.width() - bounds.width()) / 2.0 - bounds.left(),
                        (box_.height() - bounds.height()) / 2.0 - bounds.top());
        coreLine_ = QFontMetrics(VynTheme::font(compact ? 16 : 20, 700)).height();
        // The width adds the pad on both sides, 490 px in normal mode; the height adds the CORE
        // line, a 12-px gap and the 2-px pulsing line.
        setFixedSize(box_.width() + wordmarkPad * 2, box_.height() + coreLine_ + 12 + 2);
    }
    void set(double e, double ambient) {
        e_ = e;
        ambient_ = ambient;
        update();
    }
    QSize box() const { return box_; }

protected:
    void paintEvent(QPaintEvent *) override {
        if (e_ <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(e_);
        // The reveal runs over e from 0.08 to 0.80 and CORE over 0.52 to 1, so they overlap. At e
        // = 0.44 the reveal is at t = 0.5, which the in-out curve maps to 0.5, while CORE has not
        // begun.
        const double reveal = easeInOutCubic((e_ - 0.08) / 0.72);
        const double core = easeOutCubic((e_ - 0.52) / 0.48);
        const QRectF box(wordmarkPad, 0, box_.width(), box_.height());

        // The outline is drawn at any e above 0; the gradient fill is clipped to the left share of
        // the box that the reveal has reached.
        painter.strokePath(word_, QPen(VynTheme::withOpacity(VynTheme::strongBorder, 0.72), 1.4));
        if (reveal > 0) {
            painter.save();
            painter.setClipRect(QRectF(box.left(), box.top(), box.width() * reveal, box.height()));
            const QRectF ink = word_.boundingRect();
            QLinearGradient fill(QPointF(0, ink.top()), QPointF(0, ink.bottom()));
            fill.setColorAt(0, VynTheme::color(VynTheme::lightAccent));
            fill.setColorAt(1, VynTheme::color(VynTheme::warmAccent));
            painter.fillPath(word_, fill);
            painter.restore();
        }
        // The 2-px reveal edge exists only mid-reveal. It travels across the box width less 4 px,
        // inset 10 px top and bottom, with a warm glow.
        if (reveal > 0 && reveal < 1) {
            const QRectF bar(box.left() + (box.width() - 4) * reveal, box.top() + 10, 2, box.height() - 20);
            QPainterPath shape;
            shape.addRect(QRectF(QPointF(0, 0), bar.size()));
            paintVynShadow(painter, bar.topLeft(), bar.size(), QStringLiteral("reveal-bar"), shape,
                           {VynTheme::withOpacity(VynTheme::warmAccent, 0.5), QPointF(0, 0), 14});
            painter.fillRect(bar, VynTheme::color(VynTheme::lightAccent));
        }
        if (core > 0) {
            painter.setOpacity(e_ * core);
            // Letter spacing closes from 15 to 7 as core goes from 0 to 1, while the text rises 8
            // px into place.
            const QFont font = VynTheme::font(compact_ ? 16 : 20, 700, 7 + (1 - core) * 8);
            painter.setFont(font);
            painter.setPen(VynTheme::color(VynTheme::text));
            const QString word = QStringLiteral("C O R E");
            const QFontMetricsF fm(font);
            const double x = box.center().x() - fm.horizontalAdvance(word) / 2.0;
            painter.drawText(QPointF(x, box.bottom() + (1 - core) * 8 + fm.ascent()), word);
            // The line breathes between 66 and 86 px wide, one cycle per ambient period.
            const double lineWidth = 76 + 10 * std::sin(twoPi * ambient_);
            // It sits coreLine_ + 12 below the box, the room setFixedSize reserved.
            const QRectF line(box.center().x() - lineWidth / 2.0, box.bottom() + coreLine_ + 12, lineWidth,
                              2);
            QLinearGradient gradient(line.topLeft(), line.topRight());
            gradient.setColorAt(0, Qt::transparent);
            gradient.setColorAt(0.5, VynTheme::color(VynTheme::accent));
            gradient.setColorAt(1, Qt::transparent);
            painter.fillRect(line, gradient);
        }
    }

private:
    bool compact_ = false;
    QSize box_;
    QPainterPath word_;
    int coreLine_ = 0;
    double e_ = 0;
    double ambient_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// Scan status: the state line and percentage, the bar, and the line under it.

class VynStartupIntro::ScanStatus : public QWidget {
public:
    ScanStatus()
        : status_(makeText(QString(), VynTheme::font(10, 900, 1.3), VynTheme::secondaryText))
        , percent_(makeText(QString(), VynTheme::font(10, 900), VynTheme::lightAccent))
        , bar_(new Bar)
        , detail_(makeText(QString(), VynTheme::font(10, 400), VynTheme::mutedText)) {
        status_->setObjectName(QStringLiteral("startup-intro-status"));
        percent_->setObjectName(QStringLiteral("startup-intro-progress"));
        detail_->setObjectName(QStringLiteral("startup-intro-detail"));
        detail_->setLineHeight(1.35);
        detail_->setElided(true);
        detail_->setAlignment(Qt::AlignCenter);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(status_);
        row->addStretch(1);
        row->addWidget(percent_);
        column->addLayout(row);
        column->addSpacing(10);
        column->addWidget(bar_);
        column->addSpacing(10);
        column->addWidget(detail_);
    }
    void set(const QString &status, const QString &percent, const QString &detail, double progress,
             double e) {
        // Only a new status or a percent of a different length, such as "9%" to "10%", can change
        // widths, so only those pay for a layout pass.
        const bool resized = status != status_->text() || percent.size() != percent_->text().size();
        status_->setText(status);
        percent_->setText(percent);
        detail_->setText(detail);
        // New widths take effect in this frame, not after the next layout pass.
        if (resized)
            layout()->activate();
        for (VynText *text : {status_, percent_, detail_})
            text->setOpacity(e);
        bar_->set(progress, e);
    }
    QString status() const { return status_->text(); }
    QString percent() const { return percent_->text(); }
    QString detail() const { return detail_->text(); }

private:
    class Bar : public QWidget {
    public:
        // A fixed 3-px height; the width comes from the column.
        Bar() { setFixedHeight(3); }
        void set(double progress, double e) {
            if (progress != progress_ || e != e_) {
                progress_ = progress;
                e_ = e;
                update();
            }
        }

    protected:
        void paintEvent(QPaintEvent *) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(e_);
            painter.setPen(Qt::NoPen);
            const QRectF track(rect());
            painter.setBrush(VynTheme::color(VynTheme::raisedSurface));
            painter.drawRoundedRect(track, 1.5, 1.5);
            // Progress is clamped to 0..1, and the gradient spans just the filled width, so the
            // warm end always sits at the tip of the fill.
            const double filled = std::clamp(progress_, 0.0, 1.0) * track.width();
            if (filled > 0) {
                QLinearGradient gradient(QPointF(0, 0), QPointF(filled, 0));
                gradient.setColorAt(0, VynTheme::color(VynTheme::lightAccent));
                gradient.setColorAt(1, VynTheme::color(VynTheme::warmAccent));
                painter.setBrush(gradient);
                painter.drawRoundedRect(QRectF(0, 0, filled, track.height()), 1.5, 1.5);
            }
        }

    private:
        double progress_ = 0;
        double e_ = 0;
    };

    VynText *status_;
    VynText *percent_;
    Bar *bar_;
    VynText *detail_;
};

// ---------------------------------------------------------------------------------------------------
// Footer: the lock, the privacy line and the skip button.

class VynStartupIntro::BootFooter : public QWidget {
public:
    explicit BootFooter(std::function<void()> onSkip)
        : lock_(new Lock)
        , privacy_(makeText(QStringLiteral("ANÁLISE LOCAL · NENHUM DADO SAI DO SEU PC"),
                            VynTheme::font(8, 800, 0.8), VynTheme::mutedText))
        , skip_(new SkipButton) {
        privacy_->setElided(true);
        // The Ignored horizontal policy lets the privacy line shrink and elide instead of widening
        // the row and pushing the skip button out.
        privacy_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(lock_);
        row->addSpacing(8);
        row->addWidget(privacy_, 1);
        row->addWidget(skip_);
        // Disabled until the first set call allows skipping.
        skip_->setEnabled(false);
        // With the skip button as the connection context, the callback cannot run once the button
        // is destroyed.
        QObject::connect(skip_, &QAbstractButton::clicked, skip_, [onSkip = std::move(onSkip)] {
            if (onSkip)
                onSkip();
        });
    }
    void set(double e, bool allowed, double skipOpacity) {
        lock_->set(e);
        privacy_->setOpacity(e);
        skip_->setEnabled(allowed);
        // While skipping is not allowed, clicks pass through the fading or hidden button.
        skip_->setAttribute(Qt::WA_TransparentForMouseEvents, !allowed);
        // The button fades with both the entrance and its own fade run.
        skip_->setOpacity(e * skipOpacity);
        // Keeps its place in the row while hidden.
        QSizePolicy policy = skip_->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        skip_->setSizePolicy(policy);
        // Hidden only at exactly zero opacity; the retained size keeps the privacy line's width
        // steady.
        skip_->setVisible(skipOpacity > 0);
    }

private:
    class Lock : public QWidget {
    public:
        Lock() { setFixedSize(14, 14); }
        // Repaints only on a change, because the footer calls this every frame.
        void set(double e) {
            if (e != e_) {
                e_ = e;
                update();
            }
        }

    protected:
        void paintEvent(QPaintEvent *) override {
            QPainter painter(this);
            painter.setOpacity(e_);
            paintVynIcon(painter, QRectF(rect()), vynIcon(QStringLiteral("lock_rounded")),
                         VynTheme::color(VynTheme::mutedText));
        }

    private:
        double e_ = 0;
    };

    Lock *lock_;
    VynText *privacy_;
    SkipButton *skip_;
};

// ---------------------------------------------------------------------------------------------------

double VynStartupIntro::Run::valueAt(qint64 now) const {
    // A zero or negative duration jumps straight to the target.
    if (duration <= 0)
        return to;
    const double t = std::clamp(static_cast<double>(now - start) / static_cast<double>(duration), 0.0, 1.0);
    // For example, an eased run from 0 to 0.86 over 6020 ms is at t = 0.5 after 3010 ms, and 1 −
    // 0.5³ = 0.875 gives 0.7525.
    return from + (to - from) * (easeOut ? easeOutCubic(t) : t);
}

VynStartupIntro::VynStartupIntro(std::function<void()> onSkip, QWidget *parent,
                                 HardwareInventoryController &controller, VynStartupIntroTimings timings)
    : QWidget(parent)
    , controller_(controller)
    , timings_(std::move(timings))
    , onSkip_(std::move(onSkip))
    , frames_(new QTimer(this))
    , header_(new BootHeader)
    , wordmark_(new AnimatedWordmark)
    , status_(new ScanStatus)
    , footer_(new BootFooter([this] {
        // The footer calls back through this object, so the skip goes to the stored onSkip_,
        // skipped when empty.
        if (onSkip_)
            onSkip_();
    }))
    , centre_(new QWidget(this)) {
    setObjectName(QStringLiteral("vyn-startup-intro"));
    // The circuit fills the whole widget on every paint, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Header and footer are direct children placed by relayout; only the wordmark and the status
    // sit in centre_'s column.
    header_->setParent(this);
    footer_->setParent(this);
    auto *column = new QVBoxLayout(centre_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(wordmark_, 0, Qt::AlignHCenter);
    // This spacer is item 1 of the column; relayout resizes it by that index when the compact mode
    // changes.
    column->addSpacing(54);
    column->addWidget(status_);

    started_ = now();
    // The shown progress heads for 0.86 at the pace of its 7-s range (6.02 s), eased out.
    progressRun_ = {
        0.0, heldProgress, started_,
        static_cast<qint64>(std::llround(heldProgress * static_cast<double>(timings_.progressRange.count()))),
        true};
    // The skip fade starts as an instant run at 0, so the button starts invisible.
    skipRun_ = {0.0, 0.0, started_, 0, false};
    // A scan change restarts the progress run if the scan has ended, and redraws at once instead
    // of waiting for the next frame.
    connect(&controller_, &HardwareInventoryController::changed, this, [this] {
        checkScan();
        tick();
    });
    // Checks once here in case the scan ended before the screen was built.
    checkScan();
    connect(frames_, &QTimer::timeout, this, &VynStartupIntro::tick);
    frames_->start(timings_.framePeriod);
    // A first tick gives the widgets their values before the first timer period ends.
    tick();
}

VynStartupIntro::~VynStartupIntro() = default;

qint64 VynStartupIntro::now() const {
    // A clock given in the timings replaces the steady timer.
    return timings_.clock ? timings_.clock() : steadyMilliseconds();
}

double VynStartupIntro::easedEntrance() const {
    return easeOutCubic(entrance_);
}

bool VynStartupIntro::isSkipAllowed() const {
    // Skipping is offered only once the entrance is past 0.72, and only while the scan is still
    // running.
    return entrance_ > 0.72 && controller_.state() == HardwareScanState::scanning;
}

void VynStartupIntro::prepareFor(const QSize &size) {
    // Lets the caller start the glow image for an upcoming size in the background before the
    // widget is painted at that size.
    circuit_.prepare(size);
}

QSize VynStartupIntro::wordmarkSize() const {
    return wordmark_->box();
}

void VynStartupIntro::checkScan() {
    const HardwareScanState state = controller_.state();
    // Only a finished scan, successful or failed, changes the progress run.
    if (state != HardwareScanState::success && state != HardwareScanState::error)
        return;
    const qint64 t = now();
    // The new run starts from the value shown now, so the bar carries on from where it was and
    // eases to 1 over progressFinish; each later call restarts from the current value again.
    progressRun_ = {progressRun_.valueAt(t), 1.0, t, timings_.progressFinish.count(), true};
}

void VynStartupIntro::tick() {
    const qint64 t = now();
    const qint64 elapsed = std::max<qint64>(0, t - started_);
    const auto entrance = timings_.entrance.count();
    // Entrance is elapsed time divided linearly by the entrance duration; a zero duration shows
    // everything at once.
    entrance_ = entrance > 0
                    ? std::clamp(static_cast<double>(elapsed) / static_cast<double>(entrance), 0.0, 1.0)
                    : 1.0;
    const auto ambient = timings_.ambient.count();
    // The ambient phase repeats in [0, 1): with a 4000-ms period, 9000 ms elapsed gives 0.25. A
    // zero period holds it at 0.
    ambient_ = ambient > 0 ? static_cast<double>(elapsed % ambient) / static_cast<double>(ambient) : 0.0;
    // The progress never goes back.
    progress_ = std::max(progress_, progressRun_.valueAt(t));

    const bool allowed = isSkipAllowed();
    // A new fade run starts only when the allowed flag flips, and it starts from the opacity shown
    // now.
    if (allowed != skipTarget_) {
        skipTarget_ = allowed;
        const double from = skipRun_.valueAt(t);
        // The duration scales with the distance left: with a 300-ms skipFade, a flip at opacity
        // 0.4 fades up to 1 in 180 ms, or down to 0 in 120 ms.
        const double distance = std::abs((allowed ? 1.0 : 0.0) - from);
        skipRun_ = {
            from, allowed ? 1.0 : 0.0, t,
            static_cast<qint64>(std::llround(distance * static_cast<double>(timings_.skipFade.count()))),
            false};
    }
    skipOpacity_ = skipRun_.valueAt(t);

    // Texts come first and relayout second, because relayout reads the size hints that the new
    // texts change.
    refreshTexts();
    relayout();
    update();
}

QString VynStartupIntro::headerText() const {
    return header_->text();
}
QString VynStartupIntro::statusText() const {
    return status_->status();
}
QString VynStartupIntro::percentText() const {
    return status_->percent();
}
QString VynStartupIntro::detailText() const {
    return status_->detail();
}

void VynStartupIntro::refreshTexts() {
    const HardwareScanState state = controller_.state();
    const double e = easedEntrance();
    header_->set(state == HardwareScanState::success, state == HardwareScanState::error, e);
    wordmark_->set(e, ambient_);

    QString detail = idleLine();
    // Success with an inventory lists threads, memory and the main GPU; success without one keeps
    // the idle line.
    if (state == HardwareScanState::success && controller_.inventory()) {
        const HardwareInventory &inventory = *controller_.inventory();
        detail = QString::number(inventory.cpuThreads) + QStringLiteral(" threads  ·  ") +
                 wholeGigabytes(inventory.memoryTotalBytes) + QStringLiteral(" GB RAM  ·  ") +
                 inventory.primaryGpu();
    } else if (state == HardwareScanState::error) {
        detail = QStringLiteral("A leitura pode ser refeita pela tela inicial.");
    }
    // A progress of 0.746 shows as lround(74.6) = 75 %.
    status_->set(hardwareScanBootStatus(state),
                 QString::number(std::lround(progress_ * 100)) + QStringLiteral("%"), detail, progress_, e);
    footer_->set(e, isSkipAllowed(), skipOpacity_);
}

void VynStartupIntro::relayout() {
    const bool compact = isCompact();
    const int margin = compact ? 24 : 42;
    // Compares the box width with the width of the wanted mode, so setCompact and the spacer
    // change run only when the mode switches, not on every tick.
    if (wordmark_->box().width() != (compact ? 280 : 430)) {
        wordmark_->setCompact(compact);
        auto *column = static_cast<QVBoxLayout *>(centre_->layout());
        // Compact mode narrows the gap between wordmark and status from 54 to 42 px.
        column->itemAt(1)->spacerItem()->changeSize(0, compact ? 42 : 54);
        column->invalidate();
    }
    const QRect inner = rect().adjusted(margin, margin, -margin, -margin);
    const int headerHeight = header_->sizeHint().height();
    const QRect headerRect(inner.left(), inner.top(), inner.width(), headerHeight);
    // Geometry is set only when it changes, because this runs every frame.
    if (header_->geometry() != headerRect)
        header_->setGeometry(headerRect);
    const int footerHeight = footer_->sizeHint().height();
    // The footer's last row is the inner rect's last row, so its top is bottom − height + 1.
    const QRect footerRect(inner.left(), inner.bottom() - footerHeight + 1, inner.width(), footerHeight);
    if (footer_->geometry() != footerRect)
        footer_->setGeometry(footerRect);

    const int columnWidth = std::min(720, inner.width());
    // A layout without height-for-width gives 0 or less, and the centre's size hint is used
    // instead.
    const int columnHeight = centre_->layout()->totalHeightForWidth(columnWidth) > 0
                                 ? centre_->layout()->totalHeightForWidth(columnWidth)
                                 : centre_->sizeHint().height();
    const int freeTop = headerRect.bottom() + 1;
    const int freeHeight = footerRect.top() - freeTop;
    // During the entrance the column starts 18 px low and rises: at an eased entrance of 0.5 it is
    // 9 px below centre.
    const double shift = (1.0 - easedEntrance()) * 18.0;
    // The column, at most 720 px wide, is centred horizontally in the inner rect and vertically in
    // the space between header and footer.
    const QRect centreRect(inner.left() + (inner.width() - columnWidth) / 2,
                           freeTop + (freeHeight - columnHeight) / 2 + static_cast<int>(std::lround(shift)),
                           columnWidth, columnHeight);
    if (centre_->geometry() != centreRect)
        centre_->setGeometry(centreRect);
}

void VynStartupIntro::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

namespace {

// Grid spacing in pixels, shared by the direct painter and the cached cell.
constexpr int gridStep = 44;

void paintGrid(QPainter &painter, double w, double h, double e) {
    painter.setPen(QPen(VynTheme::withOpacity(VynTheme::border, 0.26 * e), 0.7));
    QVarLengthArray<QLineF, 128> lines;
    // Lines at every multiple of the step from 0, up to and including the edge when the edge falls
    // on a multiple.
    for (double x = 0; x <= w; x += gridStep)
        lines.append(QLineF(x, 0, x, h));
    for (double y = 0; y <= h; y += gridStep)
        lines.append(QLineF(0, y, w, y));
    painter.drawLines(lines.constData(), static_cast<int>(lines.size()));
}

void paintTraces(QPainter &painter, double w, double h, double e) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(VynTheme::withOpacity(VynTheme::warmAccent, 0.22 * e), 1.0));
    // Two mirrored traces: the left one leaves the left edge at 27 % of the height and steps down
    // to 34 %; the right one leaves the right edge at 70 % and steps up to 63 %.
    const QPointF left[] = {{0, 0.27 * h}, {0.14 * w, 0.27 * h}, {0.20 * w, 0.34 * h}, {0.29 * w, 0.34 * h}};
    const QPointF right[] = {{w, 0.70 * h}, {0.86 * w, 0.70 * h}, {0.80 * w, 0.63 * h}, {0.71 * w, 0.63 * h}};
    painter.drawPolyline(left, 4);
    painter.drawPolyline(right, 4);
}

double glowRadius(double w, double h) {
    return 0.38 * std::min(w, h);
}

QPointF glowCentre(double w, double h, double p) {
    // The glow sways sideways by up to 8 % of the width: at p = 0.25 its centre is at 0.58 of the
    // width.
    return {(0.5 + 0.08 * std::sin(twoPi * p)) * w, 0.48 * h};
}

void paintGlow(QPainter &painter, const QPointF &centre, double radius, double e) {
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, VynTheme::withOpacity(VynTheme::warmAccent, 0.08 * e));
    glow.setColorAt(1, VynTheme::withOpacity(VynTheme::background, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius, radius);
}

void paintDots(QPainter &painter, double w, double h, double p, double e) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(VynTheme::withOpacity(VynTheme::lightAccent, 0.78 * e));
    // The dots travel at the traces' starting heights: the left one from 2 % to 29 % of the width
    // as p goes from 0 to 1, and the right one mirrored from 98 % to 71 %.
    painter.drawEllipse(QPointF((0.02 + 0.27 * p) * w, 0.27 * h), 2.2, 2.2);
    painter.drawEllipse(QPointF((0.98 - 0.27 * p) * w, 0.70 * h), 2.2, 2.2);
}

} // namespace

// Paints the whole backdrop directly, with no cached images, in the order grid, glow, traces,
// dots.
void VynStartupCircuit::paintDirect(QPainter &painter, const QSizeF &size, double p, double e) {
    const double w = size.width();
    const double h = size.height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, w, h), VynTheme::color(VynTheme::background));
    paintGrid(painter, w, h, e);
    paintGlow(painter, glowCentre(w, h, p), glowRadius(w, h), e);
    paintTraces(painter, w, h, e);
    paintDots(painter, w, h, p, e);
}

QImage VynStartupCircuit::paintedBoard(const QSize &size) {
    // An opaque image with the grid at full strength on the background; paintBoard applies the
    // entrance opacity when it draws it.
    QImage board(size, QImage::Format_RGB32);
    board.fill(VynTheme::color(VynTheme::background));
    QPainter painter(&board);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGrid(painter, size.width(), size.height(), 1.0);
    return board;
}

QImage VynStartupCircuit::gridCell() {
    // One step-square cell; it does not depend on the widget size, so cell_ keeps a single copy.
    return paintedBoard(QSize(gridStep, gridStep));
}

void VynStartupCircuit::paintBoard(QPainter &painter, const QImage &cell, const QSize &size, double e) {
    // The lines run across the whole board and sit on whole multiples of the step, so every cell of the
    // grid is the same: the one painted cell, repeated, gives the very pixels of painting every line (a
    // line past the right or bottom edge would only touch pixels outside the board).
    const QRect all(QPoint(0, 0), size);
    painter.fillRect(all, VynTheme::color(VynTheme::background));
    painter.save();
    painter.setOpacity(e);
    // The last column and row of cells take only the part of the cell that fits the size.
    for (int y = 0; y < size.height(); y += gridStep)
        for (int x = 0; x < size.width(); x += gridStep)
            painter.drawImage(
                QPoint(x, y), cell,
                QRect(0, 0, std::min(gridStep, size.width() - x), std::min(gridStep, size.height() - y)));
    painter.restore();
}

QImage VynStartupCircuit::glowLayer(const QSize &size) {
    const double radius = glowRadius(size.width(), size.height());
    // A square just large enough for the glow's diameter, and at least 1 px for an empty size.
    const int side = std::max(1, static_cast<int>(std::ceil(radius * 2)));
    QImage layer(side, side, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter glow(&layer);
    glow.setRenderHint(QPainter::Antialiasing);
    paintGlow(glow, QPointF(side / 2.0, side / 2.0), radius, 1.0);
    return layer;
}

void VynStartupCircuit::prepare(const QSize &size) {
    // Nothing to do when the cache already holds this size or a job for it is pending; otherwise a
    // new background job replaces any earlier pending one.
    if (size == size_ || (preparedGlow_.isValid() && preparedSize_ == size))
        return;
    preparedSize_ = size;
    preparedGlow_ = QtConcurrent::run([size] { return glowLayer(size); });
}

void VynStartupCircuit::paint(QPainter &painter, const QSize &size, double p, double e) {
    const double w = size.width();
    const double h = size.height();
    if (size != size_) {
        size_ = size;
        // The cell is built once and reused for every size.
        if (cell_.isNull())
            cell_ = gridCell();
        // A prepared glow of the same size is taken from the job, waiting for it if it is still
        // running; otherwise the glow is painted here.
        glow_ = preparedGlow_.isValid() && preparedSize_ == size ? preparedGlow_.result() : glowLayer(size);
        // The job is dropped either way, so a later prepare for another size starts fresh.
        preparedGlow_ = {};
    }
    // Under the grid's opacity e the board is the background blended with the full board, which is
    // what the grid at e × its opacity gives.
    paintBoard(painter, cell_, size, e);
    // The glow image is drawn at the entrance opacity, centred on the swaying glow centre.
    painter.setOpacity(e);
    const QPointF centre = glowCentre(w, h, p);
    painter.drawImage(QPointF(centre.x() - glow_.width() / 2.0, centre.y() - glow_.height() / 2.0), glow_);
    // Opacity goes back to 1 because the traces and dots already carry e in their colours.
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    paintTraces(painter, w, h, e);
    paintDots(painter, w, h, p, e);
}

void VynStartupIntro::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const double e = easedEntrance();
    circuit_.paint(painter, size(), ambient_, e);

    // The header's state dot with its glow.
    const QRect header = header_->geometry();
    // An 8-px dot at the header's left edge, in the room left by the header's 18-px left margin,
    // centred on the header's height.
    const QRectF dot(header.left(), header.center().y() - 3.5, 8, 8);
    painter.setOpacity(e);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 8, 8));
    // The glow behind the dot uses the header's state colour at 28 %.
    paintVynShadow(painter, dot.topLeft(), dot.size(), QStringLiteral("dot-8"), circle,
                   {VynTheme::withOpacity(header_->dotColor, 0.28), QPointF(0, 0), 12});
    painter.setPen(Qt::NoPen);
    painter.setBrush(VynTheme::color(header_->dotColor));
    painter.drawEllipse(dot);
}

} // namespace vyn
