#include "features/dashboard/dashboard_page.h"

#include "controllers/cleanup_controller.h"
#include "controllers/failure_text.h"
#include "controllers/hardware_inventory_controller.h"
#include "domain/errors.h"
#include "features/shared/page_parts.h"
#include "lua/lua_errors.h"
#include "platform/process_tree.h"
#include "services/analysis/bottleneck_service.h"
#include "services/analysis/motherboard_platform_service.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_section_title.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>
#include <QConicalGradient>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <exception>

namespace vyn {

namespace dashboard {

namespace {

using namespace std::chrono_literals;

QColor accentAt(double opacity) {
    return VynTheme::withOpacity(VynTheme::accent, opacity);
}
QColor warmAt(double opacity) {
    return VynTheme::withOpacity(VynTheme::warmAccent, opacity);
}

VynText *text(const QString &value, double size, int weight, QRgb color = 0, double spacing = 0) {
    auto *label = new VynText(value, VynTheme::font(size, weight, spacing));
    if (color)
        label->setTextColor(VynTheme::color(color));
    return label;
}

} // namespace

// Closed outlines of the angular shapes; the variant is taken modulo 4.
QPainterPath angularPath(const QSizeF &size, int variant, double cut) {
    const double w = size.width();
    const double h = size.height();
    const double c = cut;
    QPolygonF corners;
    switch (((variant % 4) + 4) % 4) {
    case 0:
        corners << QPointF(0, 0) << QPointF(w - c, 0) << QPointF(w, c) << QPointF(w, h)
                << QPointF(0.55 * c, h) << QPointF(0, h - 0.55 * c);
        break;
    case 1:
        corners << QPointF(c, 0) << QPointF(w, 0) << QPointF(w, h - c) << QPointF(w - c, h) << QPointF(0, h)
                << QPointF(0, c);
        break;
    case 2:
        corners << QPointF(0, 0) << QPointF(w - c, 0) << QPointF(w, c) << QPointF(w, h - 0.65 * c)
                << QPointF(w - 0.65 * c, h) << QPointF(0, h);
        break;
    default:
        corners << QPointF(0.65 * c, 0) << QPointF(w, 0) << QPointF(w, h) << QPointF(c, h)
                << QPointF(0, h - c) << QPointF(0, 0.65 * c);
        break;
    }
    QPainterPath path;
    path.addPolygon(corners);
    path.closeSubpath();
    return path;
}

QPainterPath heroSurfacePath(const QSizeF &size, int /*variant*/) {
    const double w = size.width();
    const double h = size.height();
    QPolygonF corners;
    corners << QPointF(34, 0) << QPointF(w - 18, 0) << QPointF(w, 18) << QPointF(w, h - 34)
            << QPointF(w - 34, h) << QPointF(0, h) << QPointF(0, 34);
    QPainterPath path;
    path.addPolygon(corners);
    path.closeSubpath();
    return path;
}

// The health ring: a track and an arc of the progress, with the number and its caption in the middle.
class ScoreRing : public QWidget {
public:
    ScoreRing() {
        setObjectName(QStringLiteral("health-score-ring"));
        setFixedSize(116, 116);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch(1);
        number_ = text(QStringLiteral("—"), 31, 900);
        number_->setAlignment(Qt::AlignCenter);
        layout->addWidget(number_);
        caption_ = text(QStringLiteral("Aguardando"), 8, 800, VynTheme::mutedText);
        caption_->setAlignment(Qt::AlignCenter);
        layout->addWidget(caption_);
        layout->addStretch(1);
        animation_ = tween(this, 700ms, QEasingCurve::OutCubic, [this](double value) { setProgress(value); });
    }

    void setState(bool analysed, double target) {
        analysed_ = analysed;
        caption_->setText(analysed ? QStringLiteral("Saúde do PC") : QStringLiteral("Aguardando"));
        if (target != target_ || !started_) {
            started_ = true;
            target_ = target;
            runTo(animation_, progress_, target_);
        }
        showNumber();
    }

    double progress() const { return progress_; }
    double target() const { return target_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const double r = (std::min(width(), height()) - 9) / 2.0;
        painter.setPen(QPen(VynTheme::color(VynTheme::raisedSurface), 8));
        painter.drawEllipse(centre, r, r);
        const double p = std::clamp(progress_, 0.0, 1.0);
        if (p <= 0)
            return;
        const QRectF square(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        QConicalGradient sweep(centre, 0);
        // Angle 0 at 3 o'clock, clockwise on screen; the conical gradient turns the other way, so a stop at
        // clockwise fraction s sits at 1 - s: light at the start, warm from 0.72 to the end of the turn.
        sweep.setColorAt(1 - 1.0, VynTheme::color(VynTheme::warmAccent));
        sweep.setColorAt(1 - 0.72, VynTheme::color(VynTheme::warmAccent));
        sweep.setColorAt(1 - 0.36, VynTheme::color(VynTheme::accent));
        sweep.setColorAt(1 - 0.0, VynTheme::color(VynTheme::lightAccent));
        QPen pen(QBrush(sweep), 8);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(square, 90 * 16, -static_cast<int>(std::lround(p * 360 * 16)));
    }

private:
    void setProgress(double value) {
        if (value == progress_)
            return;
        progress_ = value;
        showNumber();
        update();
    }

    void showNumber() {
        number_->setText(analysed_ ? QString::number(std::lround(progress_ * 100)) : QStringLiteral("—"));
    }

    VynText *number_;
    VynText *caption_;
    QVariantAnimation *animation_;
    bool analysed_ = false;
    bool started_ = false;
    double progress_ = 0;
    double target_ = 0;
};

// The ring's glowing disc.
class RingDisc : public QWidget {
public:
    explicit RingDisc(QWidget *ring) {
        setFixedSize(136, 136);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(ring);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QRadialGradient glow(disc.center(), disc.width() / 2);
        glow.setColorAt(0, accentAt(0.09));
        glow.setColorAt(0.5, accentAt(0.025));
        glow.setColorAt(1, Qt::transparent);
        painter.setBrush(glow);
        painter.setPen(QPen(warmAt(0.18), 1));
        painter.drawEllipse(disc);
    }
};

// The score side of the hero: ring and the column of badge, headline and status line.
class HealthScore : public QWidget {
public:
    HealthScore() {
        row_ = new QHBoxLayout(this);
        QHBoxLayout *row = row_;
        row->setContentsMargins(25, 25, 25, 25);
        row->setSpacing(0);
        row->addStretch(0);
        ring_ = new ScoreRing;
        disc_ = new RingDisc(ring_);
        row->addWidget(disc_, 0, Qt::AlignVCenter);
        row->addSpacing(22);
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addStretch(1);
        badge_ = new VynStatusBadge(QStringLiteral("Não analisado"), VynTheme::color(VynTheme::mutedText));
        badge_->setScaleDownToFit(true);
        column->addWidget(badge_, 0, Qt::AlignLeft);
        column->addSpacing(12);
        headline_ = text(QStringLiteral("Escaneie seu PC"), 17, 900);
        headline_->setWordWrap(true);
        column->addWidget(headline_);
        column->addSpacing(5);
        status_ = text(QStringLiteral("Leitura segura e somente local"), 11, 400, VynTheme::mutedText);
        status_->setWordWrap(true);
        column->addWidget(status_);
        column->addStretch(1);
        row->addLayout(column, 1);
        row->addStretch(0);
    }

    void present(const HardwareInventoryController &controller, bool cleanupReady) {
        const auto &inventory = controller.inventory();
        const auto &analysis = controller.luaAnalysis();
        if (!inventory) {
            ring_->setState(false, 0);
            badge_->setLabel(QStringLiteral("Não analisado"));
            badge_->setColor(VynTheme::color(VynTheme::mutedText));
            headline_->setText(QStringLiteral("Escaneie seu PC"));
            status_->setText(QStringLiteral("Leitura segura e somente local"));
            return;
        }
        const int score = analysis ? std::clamp(analysis->score, 0, 100) : 100;
        ring_->setState(true, score / 100.0);
        badge_->setLabel(QStringLiteral("Peças detectadas"));
        badge_->setColor(VynTheme::color(VynTheme::lightAccent));
        headline_->setText(analysis ? analysis->summary : QStringLiteral("Análise local pronta"));
        status_->setText(QString::number(controller.recommendations().size()) +
                         QStringLiteral(" upgrade(s) · limpeza ") +
                         (cleanupReady ? QStringLiteral("pronta") : QStringLiteral("pendente")));
        fitSides();
    }

    ScoreRing *ring() const { return ring_; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        fitSides();
    }

private:
    // On a narrow score side the 25-px side padding gives way (down to none) before the column gets narrower
    // than its widest word, so no word of the headline is broken while the row can hold it whole.
    void fitSides() {
        const int words = std::max(headline_->widestWordWidth(), status_->widestWordWidth());
        const int needed = disc_->sizeHint().width() + 22 + words;
        const int side = std::clamp((width() - needed) / 2, 0, 25);
        const QMargins margins = row_->contentsMargins();
        if (margins.left() != side)
            row_->setContentsMargins(side, margins.top(), side, margins.bottom());
    }

    QHBoxLayout *row_;
    QWidget *disc_;
    ScoreRing *ring_;
    VynStatusBadge *badge_;
    VynText *headline_;
    VynText *status_;
};

// A surface of the hero: variant 0 the text side, variant 1 the score side.
class HeroSurface : public QWidget {
public:
    HeroSurface(int variant, QWidget *content)
        : variant_(variant) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(24, 24, 24, 24);
        layout_->addWidget(content);
        if (variant_ == 1)
            layout_->setContentsMargins(0, 0, 0, 0);
    }
    void setPadding(int padding) {
        if (variant_ == 0)
            layout_->setContentsMargins(padding, padding, padding, padding);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        if (variant_ == 0) {
            const QRectF bar(0, 24, 4, std::max(0.0, box.height() - 48));
            painter.fillRect(bar, accentGradient(bar));
            const QRectF line(28, box.height() - 8 - 2, 230, 2);
            QLinearGradient fade(line.topLeft(), line.topRight());
            fade.setColorAt(0, VynTheme::color(VynTheme::warmAccent));
            fade.setColorAt(1, Qt::transparent);
            painter.fillRect(line, fade);
            return;
        }
        const QPainterPath outline = heroSurfacePath(box.size(), 1);
        painter.save();
        painter.setClipPath(outline);
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, QColor::fromRgba(0xFF14171B));
        fill.setColorAt(0.5, QColor::fromRgba(0xFF1B1A18));
        fill.setColorAt(1, QColor::fromRgba(0xFF1A1E23));
        painter.fillRect(box, fill);
        const QRectF glowBox(box.right() + 60 - 220, -70, 220, 220);
        QRadialGradient glow(glowBox.center(), 110);
        glow.setColorAt(0, accentAt(0.07));
        glow.setColorAt(1, Qt::transparent);
        painter.fillRect(glowBox, glow);
        painter.restore();
        painter.setPen(QPen(accentAt(0.38), 1.3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }

private:
    int variant_;
    QVBoxLayout *layout_;
};

// Glyphs filled with the accent gradient.
class GradientHeadline : public VynText {
public:
    using VynText::VynText;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QFontMetricsF metrics(font());
        path.addText(QPointF(0, metrics.ascent() + (height() - metrics.height()) / 2), font(), text());
        painter.fillPath(path, accentGradient(path.boundingRect()));
    }
};

// The pill over the hero's headline.
class HeroPill : public QWidget {
public:
    HeroPill() {
        font_ = VynTheme::font(9, 900, 1.25);
        const QFontMetricsF metrics(font_);
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(label()) + 20)),
                     static_cast<int>(std::ceil(metrics.height() + 12)));
    }
    static QString label() { return QStringLiteral("VYN // CENTRAL DE DESEMPENHO"); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(accentAt(0.08));
        painter.setPen(QPen(warmAt(0.34), 1));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setFont(font_);
        painter.setPen(VynTheme::color(VynTheme::lightAccent));
        painter.drawText(box, Qt::AlignCenter, label());
    }

private:
    QFont font_;
};

// The top block: the call to action with the two buttons, and the health score.
class Hero : public QWidget {
public:
    Hero(std::function<void()> onRescan, std::function<void()> onExport) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);

        auto *textContent = new QWidget;
        auto *column = new QVBoxLayout(textContent);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new HeroPill, 0, Qt::AlignLeft);
        column->addSpacing(14);
        first_ = text(QStringLiteral("Seu PC, mais leve"), 39, 900, 0, -1.45);
        column->addWidget(first_);
        second_ = new GradientHeadline(QStringLiteral("e mais rápido."), VynTheme::font(42, 900, -1.65));
        column->addWidget(second_);
        column->addSpacing(12);
        auto *intro =
            text(QStringLiteral("Uma única análise identifica o hardware e prepara Limpeza, Upgrades e "
                                "Comparar para você continuar sem repetir etapas."),
                 13, 400, VynTheme::secondaryText);
        intro->setWordWrap(true);
        intro->setLineHeight(1.5);
        intro->setMaximumWidth(520);
        column->addWidget(intro);
        column->addSpacing(20);
        auto *buttons = new QWidget;
        auto *flow = new FlowLayout(10, 10, buttons);
        flow->setContentsMargins(0, 0, 0, 0);
        scan_ = iconButton(QStringLiteral("ANALISAR MEU PC"), QStringLiteral("radar"), VynButtonKind::filled,
                           18, VynTheme::color(VynTheme::background));
        report_ = iconButton(QStringLiteral("GERAR RELATÓRIO"), QStringLiteral("pdf_document"),
                             VynButtonKind::outlined, 18, VynTheme::color(VynTheme::text));
        flow->addWidget(scan_);
        flow->addWidget(report_);
        column->addWidget(buttons);
        column->addStretch(1);
        QObject::connect(scan_, &QPushButton::clicked, this, [onRescan] { onRescan(); });
        QObject::connect(report_, &QPushButton::clicked, this, [onExport] { onExport(); });

        textSide_ = new HeroSurface(0, textContent);
        textSide_->setParent(this);
        score_ = new HealthScore;
        scoreSide_ = new HeroSurface(1, score_);
        scoreSide_->setParent(this);
        applyCompact(false);
    }

    void present(const HardwareInventoryController &controller, bool busy, bool cleanupReady) {
        const bool hasInventory = controller.inventory().has_value();
        const QString label = busy            ? QStringLiteral("ANALISANDO TUDO...")
                              : !hasInventory ? QStringLiteral("ANALISAR MEU PC")
                                              : QStringLiteral("ATUALIZAR ANÁLISE");
        scan_->setText(label);
        if (busy != busyIcon_ || !iconSet_) {
            iconSet_ = true;
            busyIcon_ = busy;
            scan_->setIcon(
                QIcon(vynIconPixmap(vynIcon(busy ? QStringLiteral("hourglass") : QStringLiteral("radar")), 18,
                                    VynTheme::color(VynTheme::background), scan_->devicePixelRatioF())));
        }
        scan_->setEnabled(!busy);
        report_->setEnabled(hasInventory);
        score_->present(controller, cleanupReady);
    }

    bool isCompact() const { return compact_; }
    int boxHeight() const { return height(); }
    QPushButton *scanButton() const { return scan_; }
    QPushButton *reportButton() const { return report_; }
    ScoreRing *ring() const { return score_->ring(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width < 760)
            return textSide_->heightForWidth(width) + 12 + scoreSide_->heightForWidth(width);
        return width >= 1200 ? 360 : 440;
    }
    QSize sizeHint() const override { return {1000, heightForWidth(1000)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override {
        const int w = width();
        applyCompact(w < 760);
        if (compact_) {
            const int textHeight = textSide_->heightForWidth(w);
            textSide_->setGeometry(0, 0, w, textHeight);
            scoreSide_->setGeometry(0, textHeight + 12, w, scoreSide_->heightForWidth(w));
        } else {
            const int h = height();
            textSide_->setGeometry(0, 0, static_cast<int>(std::lround(w * 0.61)), h);
            const int scoreWidth = static_cast<int>(std::lround(w * 0.36));
            scoreSide_->setGeometry(w - scoreWidth, 24, scoreWidth, std::max(0, h - 48));
        }
    }

private:
    void applyCompact(bool compact) {
        if (compact == compact_ && fontsSet_)
            return;
        fontsSet_ = true;
        compact_ = compact;
        first_->setFont(VynTheme::font(compact ? 29 : 39, 900, -1.45));
        first_->setLineHeight(0.98);
        second_->setFont(VynTheme::font(compact ? 31 : 42, 900, -1.65));
        second_->setLineHeight(1.02);
        textSide_->setPadding(compact ? 20 : 24);
        updateGeometry();
    }

    VynText *first_;
    VynText *second_;
    QPushButton *scan_;
    QPushButton *report_;
    HeroSurface *textSide_;
    HeroSurface *scoreSide_;
    HealthScore *score_;
    bool compact_ = false;
    bool fontsSet_ = false;
    bool busyIcon_ = false;
    bool iconSet_ = false;
};

// What one metric shows.
struct MetricContent {
    QString icon;
    QString label;
    QString value;
    QString detail;
};

// A cell of the wide metrics strip: hover feedback only.
class TelemetryCell : public QWidget {
public:
    explicit TelemetryCell(const MetricContent &content) {
        setAttribute(Qt::WA_Hover);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 17, 20, 17);
        layout->setSpacing(0);
        auto *row = new QHBoxLayout;
        row->setSpacing(9);
        row->addWidget(iconLabel(content.icon, 17, VynTheme::accent));
        row->addWidget(new VynLabel(content.label), 1);
        layout->addLayout(row);
        layout->addStretch(1);
        value_ = text(content.value, 21, 900, 0, -0.55);
        value_->setElided(true);
        layout->addWidget(value_);
        layout->addSpacing(3);
        detail_ = text(content.detail, 9, 400, VynTheme::mutedText);
        detail_->setElided(true);
        layout->addWidget(detail_);
        layout->addSpacing(12); // 10 and the 2-high underline
        hover_ = tween(this, 180ms, QEasingCurve::Linear, [this](double value) {
            amount_ = value;
            QWidget::update();
        });
    }

    void setContent(const QString &value, const QString &detail) {
        value_->setText(value);
        detail_->setText(detail);
    }
    bool isHovered() const { return hovered_; }
    VynText *valueText() const { return value_; }
    VynText *detailText() const { return detail_; }

protected:
    void enterEvent(QEnterEvent *) override {
        hovered_ = true;
        runTo(hover_, amount_, 1);
    }
    void leaveEvent(QEvent *) override {
        hovered_ = false;
        runTo(hover_, amount_, 0);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), accentAt(0.075 * amount_));
        const QRectF line(20, height() - 17 - 2, 30 + 58 * amount_, 2);
        QLinearGradient fade(line.topLeft(), line.topRight());
        fade.setColorAt(0, VynTheme::color(VynTheme::accent));
        fade.setColorAt(1, Qt::transparent);
        painter.fillRect(line, fade);
    }

private:
    VynText *value_;
    VynText *detail_;
    QVariantAnimation *hover_;
    bool hovered_ = false;
    double amount_ = 0;
};

// A metric card of the narrow layouts: hover and press feedback.
class HardwareMetricCard : public QWidget {
public:
    HardwareMetricCard(const MetricContent &content, int position)
        : position_(position) {
        setAttribute(Qt::WA_Hover);
        setFixedHeight(145);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 16, 18, 14);
        layout->setSpacing(0);
        auto *row = new QHBoxLayout;
        auto *box = new QLabel;
        box->setFixedSize(34, 34);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(vynIconPixmap(vynIcon(content.icon), 18, VynTheme::color(VynTheme::accent)));
        box->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 4px;")
                .arg(accentAt(0.12).name(QColor::HexArgb), accentAt(0.42).name(QColor::HexArgb)));
        row->addWidget(box);
        row->addStretch(1);
        row->addWidget(new VynLabel(content.label));
        layout->addLayout(row);
        layout->addStretch(1);
        value_ = text(content.value, 22, 900, 0, -0.6);
        value_->setElided(true);
        layout->addWidget(value_);
        layout->addSpacing(3);
        detail_ = text(content.detail, 10, 400, VynTheme::mutedText);
        detail_->setElided(true);
        layout->addWidget(detail_);
        layout->addSpacing(12); // 9 and the 3-high underline
        active_ = tween(this, 180ms, QEasingCurve::OutCubic, [this](double value) {
            amount_ = value;
            QWidget::update();
        });
        fade_ = tween(this, 320ms, QEasingCurve::Linear, [this](double value) { value_->setOpacity(value); });
    }

    void setContent(const QString &value, const QString &detail) {
        if (value != value_->text()) {
            value_->setText(value);
            runTo(fade_, 0, 1);
        }
        detail_->setText(detail);
    }
    bool isActive() const { return hovered_ || pressed_; }
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    VynText *valueText() const { return value_; }
    VynText *detailText() const { return detail_; }

protected:
    void enterEvent(QEnterEvent *) override {
        hovered_ = true;
        follow();
    }
    void leaveEvent(QEvent *) override {
        hovered_ = false;
        pressed_ = false;
        follow();
    }
    void mousePressEvent(QMouseEvent *) override {
        pressed_ = true;
        follow();
    }
    void mouseReleaseEvent(QMouseEvent *) override {
        pressed_ = false;
        follow();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath outline = angularPath(QSizeF(size()), position_, 17);
        const QColor idle =
            VynTheme::lerp(VynTheme::color(0xFF14171B), VynTheme::color(VynTheme::accent), 0.035);
        const QColor active =
            VynTheme::lerp(VynTheme::color(0xFF1A1E23), VynTheme::color(VynTheme::accent), 0.10);
        painter.fillPath(outline, VynTheme::lerp(idle, active, amount_));
        const QRectF line(18, height() - 14 - 3, 46 + 46 * amount_, 3);
        QLinearGradient fade(line.topLeft(), line.topRight());
        fade.setColorAt(0, VynTheme::color(VynTheme::accent));
        fade.setColorAt(1, Qt::transparent);
        painter.fillRect(line, fade);
        painter.setPen(
            QPen(VynTheme::lerp(VynTheme::color(VynTheme::strongBorder), accentAt(0.7), amount_), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }

private:
    void follow() { runTo(active_, amount_, isActive() ? 1 : 0); }

    int position_;
    VynText *value_;
    VynText *detail_;
    QVariantAnimation *active_;
    QVariantAnimation *fade_;
    bool hovered_ = false;
    bool pressed_ = false;
    double amount_ = 0;
};

// The four hardware metrics, as a strip (wide) or as cards in one or two columns.
class MetricsGrid : public QWidget {
public:
    MetricsGrid() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        const QList<MetricContent> empty = contents(std::nullopt);
        for (int i = 0; i < 4; ++i) {
            cells_.append(new TelemetryCell(empty[i]));
            cells_.last()->setParent(this);
            cards_.append(new HardwareMetricCard(empty[i], i));
            cards_.last()->setParent(this);
        }
        arrange();
    }

    static QList<MetricContent> contents(const std::optional<HardwareInventory> &inventory) {
        const QString none = QStringLiteral("—");
        const QString scan = QStringLiteral("Escaneie para identificar");
        if (!inventory)
            return {{QStringLiteral("processor_board"), QStringLiteral("CPU"), none, scan},
                    {QStringLiteral("memory_rounded"), QStringLiteral("Memória"), none, scan},
                    {QStringLiteral("gamepad"), QStringLiteral("GPU"), none, scan},
                    {QStringLiteral("drive"), QStringLiteral("Disco"), none, scan}};
        const HardwareInventory &pc = *inventory;
        QString memory = QString::number(pc.memoryModules);
        if (pc.memorySlotsTotal >= 1)
            memory += QStringLiteral(" de ") + QString::number(pc.memorySlotsTotal);
        memory += QStringLiteral(" slot(s) · ") + QString::number(pc.memorySpeedMhz) + QStringLiteral(" MHz");
        QString disk;
        if (const auto system = pc.systemStorage())
            disk = QStringList{system->brand(), system->displayCapacity(), system->technologyLabel()}.join(
                QStringLiteral(" · "));
        else
            disk = wholeGigabytes(pc.systemDriveTotalBytes) + QStringLiteral(" GB no ") + pc.systemDrive;
        return {
            {QStringLiteral("processor_board"), QStringLiteral("CPU"),
             pc.cpuCores > 0 ? QString::number(pc.cpuCores) + QStringLiteral(" núcleos")
                             : QStringLiteral("não informado"),
             pc.cpuName},
            {QStringLiteral("memory_rounded"), QStringLiteral("Memória"), memorySizeText(pc.memoryTotalBytes),
             memory},
            {QStringLiteral("gamepad"), QStringLiteral("GPU"), QStringLiteral("Detectada"), pc.primaryGpu()},
            {QStringLiteral("drive"), QStringLiteral("Disco"),
             wholeGigabytes(pc.systemDriveFreeBytes) + QStringLiteral(" GB livres"), disk}};
    }

    void present(const std::optional<HardwareInventory> &inventory) {
        const QList<MetricContent> shown = contents(inventory);
        for (int i = 0; i < 4; ++i) {
            cells_[i]->setContent(shown[i].value, shown[i].detail);
            cards_[i]->setContent(shown[i].value, shown[i].detail);
        }
    }

    bool isStrip() const { return strip_; }
    int columns() const { return strip_ ? 4 : width() >= 560 ? 2 : 1; }
    const QList<TelemetryCell *> &cells() const { return cells_; }
    const QList<HardwareMetricCard *> &cards() const { return cards_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width >= 1050)
            return 142;
        const int rows = width >= 560 ? 2 : 4;
        return rows * 145 + (rows - 1) * 10;
    }
    QSize sizeHint() const override { return {1000, heightForWidth(1000)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(); }

    void paintEvent(QPaintEvent *) override {
        if (!strip_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath outline = angularPath(QSizeF(size()), 2, 24);
        QLinearGradient fill(0, 0, width(), 0);
        fill.setColorAt(0, QColor::fromRgba(0xFF18191D));
        fill.setColorAt(1, QColor::fromRgba(0xFF141519));
        painter.fillPath(outline, fill);
        const double cellWidth = width() / 4.0;
        for (int i = 1; i < 4; ++i)
            painter.fillRect(QRectF(cellWidth * i, (height() - 76) / 2.0, 1, 76),
                             VynTheme::color(VynTheme::strongBorder));
        painter.setPen(QPen(warmAt(0.32), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }

private:
    void arrange() {
        strip_ = width() >= 1050;
        for (int i = 0; i < 4; ++i) {
            cells_[i]->setVisible(strip_);
            cards_[i]->setVisible(!strip_);
        }
        if (strip_) {
            const double cellWidth = width() / 4.0;
            for (int i = 0; i < 4; ++i)
                cells_[i]->setGeometry(
                    static_cast<int>(std::lround(cellWidth * i)), 0,
                    static_cast<int>(std::lround(cellWidth * (i + 1)) - std::lround(cellWidth * i)),
                    height());
            return;
        }
        const int columns = width() >= 560 ? 2 : 1;
        const int cardWidth = (width() - (columns - 1) * 10) / columns;
        for (int i = 0; i < 4; ++i)
            cards_[i]->setGeometry((i % columns) * (cardWidth + 10), (i / columns) * 155, cardWidth, 145);
    }

    QList<TelemetryCell *> cells_;
    QList<HardwareMetricCard *> cards_;
    bool strip_ = false;
};

// The detected configuration in seven rows.
class SpecsPanel : public QWidget {
public:
    SpecsPanel() {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new VynSectionTitle(QStringLiteral("Visão geral"), QStringLiteral("Componentes")));
        column->addSpacing(12);
        const QList<std::pair<QString, QString>> rows = {
            {QStringLiteral("PROCESSADOR"), QStringLiteral("processor_board")},
            {QStringLiteral("PLACA DE VÍDEO"), QStringLiteral("gamepad")},
            {QStringLiteral("MEMÓRIA"), QStringLiteral("memory_rounded")},
            {QStringLiteral("ARMAZENAMENTO"), QStringLiteral("drive")},
            {QStringLiteral("PLACA-MÃE"), QStringLiteral("hub")},
            {QStringLiteral("BIOS / SOCKET"), QStringLiteral("connector")},
            {QStringLiteral("SISTEMA"), QStringLiteral("window")},
        };
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i > 0)
                column->addWidget(dividerLine());
            auto *row = new QHBoxLayout;
            row->setContentsMargins(0, 9, 0, 9);
            row->setSpacing(11);
            auto *tile = new QLabel;
            tile->setFixedSize(29, 29);
            tile->setAlignment(Qt::AlignCenter);
            tile->setPixmap(vynIconPixmap(vynIcon(rows[i].second), 15, VynTheme::color(VynTheme::accent)));
            tile->setStyleSheet(
                QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 5px;")
                    .arg(accentAt(0.10).name(QColor::HexArgb), accentAt(0.26).name(QColor::HexArgb)));
            row->addWidget(tile, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(3);
            texts->addWidget(text(rows[i].first, 8, 900, VynTheme::mutedText, 0.8));
            auto *value = text(QStringLiteral("Aguardando análise"), 11, 700);
            value->setWordWrap(true);
            texts->addWidget(value);
            values_.append(value);
            row->addLayout(texts, 1);
            column->addLayout(row);
        }
        VynPanelOptions options;
        options.padding = QMargins(18, 18, 18, 18);
        options.color = VynTheme::color(VynTheme::panel);
        options.borderColor = VynTheme::color(VynTheme::border);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new VynPanel(content, options));
    }

    static QStringList valuesFor(const std::optional<HardwareInventory> &inventory) {
        if (!inventory)
            return QStringList(7, QStringLiteral("Aguardando análise"));
        const HardwareInventory &pc = *inventory;
        const QString dot = QStringLiteral(" · ");
        QString memory = memorySizeText(pc.memoryTotalBytes) + dot + QString::number(pc.memoryModules);
        if (pc.memorySlotsTotal >= 1)
            memory += QStringLiteral("/") + QString::number(pc.memorySlotsTotal);
        memory += QStringLiteral(" slot(s) · ") + QString::number(pc.memorySpeedMhz) + QStringLiteral(" MHz");
        QString storage;
        if (const auto system = pc.systemStorage())
            storage = system->brand() + QStringLiteral(" ") + system->name + dot + system->displayCapacity();
        else
            storage = wholeGigabytes(pc.systemDriveTotalBytes) + QStringLiteral(" GB · ") +
                      wholeGigabytes(pc.systemDriveFreeBytes) + QStringLiteral(" GB livres");
        QString board = QStringLiteral("Não identificada");
        if (!pc.motherboard.isEmpty()) {
            board = pc.motherboard;
            const MotherboardProfile profile = MotherboardPlatformService().inspect(pc);
            if (!profile.chipset.isEmpty())
                board += dot + profile.chipset + dot + profile.platform;
        }
        return {pc.cpuName,
                pc.primaryGpu(),
                memory,
                storage,
                board,
                (pc.cpuSocket.isEmpty() ? QStringLiteral("Socket não lido") : pc.cpuSocket) + dot +
                    (pc.biosVersion.isEmpty() ? QStringLiteral("BIOS não lida") : pc.biosVersion),
                pc.osCaption + dot + pc.osVersion};
    }

    void present(const std::optional<HardwareInventory> &inventory) {
        const QStringList values = valuesFor(inventory);
        for (qsizetype i = 0; i < values_.size(); ++i)
            values_[i]->setText(values[i]);
    }

private:
    QList<VynText *> values_;
};

// The closing strip with the four facts of the program.
QWidget *footer() {
    auto *items = new QWidget;
    auto *flow = new FlowLayout(18, 10, items);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("window"), QStringLiteral("WINDOWS DESKTOP")},
        {QStringLiteral("shield"), QStringLiteral("PROCESSAMENTO LOCAL")},
        {QStringLiteral("memory_rounded"), QStringLiteral("QT + LUA")},
        {QStringLiteral("lock_rounded"), QStringLiteral("SEUS DADOS PRIVADOS")},
    };
    for (const auto &[icon, label] : entries) {
        auto *item = new QWidget;
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(7);
        row->addWidget(iconLabel(icon, 13, VynTheme::mutedText));
        row->addWidget(text(label, 8, 900, VynTheme::mutedText, 1.0));
        flow->addWidget(item);
    }
    VynPanelOptions options;
    options.padding = QMargins(16, 12, 16, 12);
    options.color = VynTheme::color(VynTheme::barSurface);
    options.borderColor = VynTheme::color(VynTheme::border);
    return new VynPanel(items, options);
}

} // namespace dashboard

using namespace dashboard;

DashboardPage::DashboardPage(QWidget *parent)
    : DashboardPage(DashboardSeams{}, parent) {}

DashboardPage::DashboardPage(DashboardSeams seams, QWidget *parent)
    : QWidget(parent)
    , seams_(std::move(seams)) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(22, 22, 22, 30);
    row->setSpacing(0);
    row->addStretch(0);
    content_ = new QWidget;
    content_->setMaximumWidth(1380);
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(content_, 1, Qt::AlignTop);
    row->addStretch(0);
    scroll_->setWidget(page);

    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    hero_ = new Hero([this] { rescan(); },
                     [this] {
                         if (const auto &inventory = inventoryController().inventory())
                             exportReport(*inventory);
                     });
    column->addWidget(hero_);
    metrics_ = new MetricsGrid;
    column->addWidget(metrics_);
    games_ = new GamePerformancePanel(seams_.pictures);
    specs_ = new SpecsPanel;
    lower_ = new ResponsiveRow(games_, 3, specs_, 2, 940, 16);
    column->addWidget(lower_);
    column->addWidget(footer());

    connect(&inventoryController(), &HardwareInventoryController::changed, this, &DashboardPage::refresh);
    connect(&cleanupController(), &CleanupController::changed, this, &DashboardPage::refresh);
    refresh();
}

DashboardPage::~DashboardPage() = default;

HardwareInventoryController &DashboardPage::inventoryController() const {
    return seams_.inventory ? *seams_.inventory : HardwareInventoryController::instance();
}

CleanupController &DashboardPage::cleanupController() const {
    return seams_.cleanup ? *seams_.cleanup : CleanupController::instance();
}

bool DashboardPage::isBusy() const {
    return inventoryController().state() == HardwareScanState::scanning ||
           cleanupController().state() == CleanupState::scanning;
}

QPushButton *DashboardPage::scanButton() const {
    return hero_->scanButton();
}

DashboardPage::Arrangement DashboardPage::arrangement() const {
    Arrangement shown;
    shown.compactHero = hero_->isCompact();
    shown.heroHeight = hero_->height();
    shown.metricsStrip = metrics_->isStrip();
    shown.metricColumns = metrics_->columns();
    shown.lowerSideBySide = lower_->isSideBySide();
    shown.gameColumns = games_->columns();
    shown.contentWidth = content_->width();
    return shown;
}
QPushButton *DashboardPage::reportButton() const {
    return hero_->reportButton();
}

void DashboardPage::refresh() {
    const HardwareInventoryController &controller = inventoryController();
    const auto &inventory = controller.inventory();
    const bool cleanupReady = cleanupController().report().has_value();
    hero_->present(controller, isBusy(), cleanupReady);
    metrics_->present(inventory);
    if (inventory) {
        const BottleneckReport report = BottleneckService().analyze(*inventory);
        if (!bottleneck_) {
            bottleneck_ = new BottleneckPanel(report);
            static_cast<QVBoxLayout *>(content_->layout())->insertWidget(2, bottleneck_);
        } else {
            bottleneck_->setReport(report);
        }
    }
    games_->setInventory(inventory);
    specs_->present(inventory);
}

QCoro::Task<void> DashboardPage::rescan() {
    auto hardware = inventoryController().scan();
    auto cleanup = cleanupController().scan();
    co_await hardware;
    co_await cleanup;
}

QCoro::Task<void> DashboardPage::exportReport(HardwareInventory inventory) {
    QPointer<VynNotificationHost> host = VynNotificationHost::of(this);
    const ReportService service(seams_.report);
    QString message;
    QString file;
    try {
        file = co_await service.exportReport(std::move(inventory));
        message = QStringLiteral("Relatório salvo em ") + file;
        co_await service.open(file);
    } catch (...) {
        // A file that was saved stays a success: only the opening failed, and the user is told where it is.
        if (file.isEmpty())
            message = QStringLiteral("Não foi possível gerar o PDF: ") + failureText(std::current_exception());
        else
            message = QStringLiteral("Relatório salvo em ") + file + QStringLiteral(". Não foi possível abri-lo.");
    }
    if (host)
        host->showMessage(message);
}

void DashboardPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page = QRectF(rect());
    QLinearGradient base(page.topLeft(), page.bottomRight());
    base.setColorAt(0, QColor::fromRgba(0xFF090B0E));
    base.setColorAt(0.5, QColor::fromRgba(0xFF111318));
    base.setColorAt(1, QColor::fromRgba(0xFF0C0E12));
    painter.fillRect(page, base);
    const QRectF warm(page.right() + 240 - 760, -300, 760, 760);
    QRadialGradient first(warm.center(), 380);
    first.setColorAt(0, accentAt(0.075));
    first.setColorAt(0.44, warmAt(0.025));
    first.setColorAt(1, Qt::transparent);
    painter.fillRect(warm, first);
    const QRectF low(-280, page.bottom() + 390 - 720, 720, 720);
    QRadialGradient second(low.center(), 360);
    second.setColorAt(0, accentAt(0.035));
    second.setColorAt(1, Qt::transparent);
    painter.fillRect(low, second);
}

} // namespace vyn
