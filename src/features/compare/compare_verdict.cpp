#include "features/compare/compare_verdict.h"

#include "features/shared/page_parts.h"
#include "services/upgrades/component_comparison.h"
#include "widgets/vyn_kit.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

QColor color(QRgb argb) {
    return VynTheme::color(argb);
}

// A thin rounded bar on the border colour, filling to `share` of its length over `duration`.
class ScoreBar : public QWidget {
public:
    ScoreBar(double share, QRgb fill, std::chrono::milliseconds duration)
        : share_(share)
        , fill_(fill) {
        setFixedHeight(4);
        setProperty("share", share);
        if (duration.count() <= 0) {
            // Without motion the bar stands filled at once.
            progress_ = 1;
            return;
        }
        auto *animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(int(duration.count()));
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            progress_ = value.toDouble();
            update();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(VynTheme::border));
        painter.drawRoundedRect(rect(), 2, 2);
        const double filled = width() * share_ * progress_;
        if (filled > 0) {
            painter.setBrush(color(fill_));
            painter.drawRoundedRect(QRectF(0, 0, filled, height()), 2, 2);
        }
    }

private:
    double share_;
    QRgb fill_;
    double progress_ = 0;
};

struct ScoreTileValues {
    QString side;
    QString name;
    int score = 0;
    bool isWinner = false;
    bool tied = false;
    int maxScore = 0;
};

// One side's score: caption with trophy or minus, the counting number, the bar, the part's name.
QWidget *scoreTile(const ScoreTileValues &tile, const CompareVerdictTimings &timings) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *caption = new QHBoxLayout;
    caption->addWidget(new VynLabel(QStringLiteral("Lado ") + tile.side, color(VynTheme::secondaryText)), 1);
    if (!tile.tied) {
        auto *icon = tile.isWinner ? iconLabel(QStringLiteral("trophy"), 16, VynTheme::text)
                                   : iconLabel(QStringLiteral("remove_rounded"), 16, VynTheme::mutedText);
        icon->setObjectName(tile.isWinner ? QStringLiteral("score-trophy") : QStringLiteral("score-minus"));
        caption->addWidget(icon);
    }
    column->addLayout(caption);

    const QRgb numberColor = tile.isWinner ? VynTheme::text : VynTheme::mutedText;
    auto *number = new VynAnimatedNumber(
        tile.score,
        [numberColor](QWidget *previous, double current) -> QWidget * {
            auto *text = static_cast<VynText *>(previous);
            if (!text)
                text = plainText({}, 22, 900, numberColor);
            text->setText(QString::number(std::lround(current)));
            return text;
        },
        timings.scoreCount);
    number->setObjectName(QStringLiteral("score-") + tile.side);
    column->addWidget(number);

    const double share = tile.maxScore > 0 ? double(tile.score) / tile.maxScore : 0.0;
    auto *bar = new ScoreBar(share, tile.isWinner ? VynTheme::secondaryText : VynTheme::mutedText, timings.scoreBar);
    bar->setObjectName(QStringLiteral("score-bar-") + tile.side);
    column->addWidget(bar);

    auto *name = plainText(tile.name, 11, 600, VynTheme::mutedText);
    name->setElided(true);
    column->addWidget(name);

    VynPanel::Options options;
    options.padding = QMargins(14, 12, 14, 12);
    options.color = color(tile.isWinner ? VynTheme::activeSurface : VynTheme::barSurface);
    options.borderColor = color(tile.isWinner || tile.tied ? VynTheme::strongBorder : VynTheme::border);
    auto *panel = new VynPanel(content, options);
    panel->setObjectName(QStringLiteral("score-tile-") + tile.side);
    panel->setProperty("isWinner", tile.isWinner);
    return panel;
}

// Grows its badge from nothing to full size along an elastic curve, once. The badge is drawn scaled while it
// is smaller than its text, so no frame of the pop cuts it, and the curve's overshoot stops at full size, so it
// never reaches out of the holder.
class PoppingHolder : public QWidget {
public:
    PoppingHolder(VynStatusBadge *badge, std::chrono::milliseconds duration)
        : badge_(badge) {
        badge_->setParent(this);
        badge_->setScaleDownToFit(true);
        setFixedSize(badge_->sizeHint());
        auto *animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(int(duration.count()));
        animation->setEasingCurve(QEasingCurve::OutElastic);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            place(value.toDouble());
        });
        place(duration.count() > 0 ? 0.0 : 1.0);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

private:
    void place(double curve) {
        const double scale = std::clamp(curve, 0.0, 1.0);
        const QSize full = badge_->sizeHint();
        const QSize shown(std::max(1, int(full.width() * scale)), std::max(1, int(full.height() * scale)));
        badge_->setGeometry(QRect(QPoint((full.width() - shown.width()) / 2, (full.height() - shown.height()) / 2),
                                  shown));
        badge_->setVisible(scale > 0.05);
    }

    VynStatusBadge *badge_;
};

} // namespace

QString benchmarkName(ComponentCategory category) {
    return category == ComponentCategory::gpu ? QStringLiteral("G3D Mark") : QStringLiteral("CPU Mark");
}

CompareVerdict::CompareVerdict(const ComponentSpec &left, const ComponentSpec &right, Timings timings,
                               QWidget *parent)
    : QWidget(parent) {
    const BenchmarkComparison comparison(left, right);
    const bool tied = comparison.tied();
    const QRgb heading = tied ? VynTheme::mutedText : VynTheme::text;
    const int maxScore = std::max(left.benchmarkScore, right.benchmarkScore);

    auto *statement = new QWidget;
    auto *statementColumn = new QVBoxLayout(statement);
    statementColumn->setContentsMargins(0, 0, 0, 0);
    statementColumn->setSpacing(10);
    auto *captionRow = new QWidget;
    auto *flow = new FlowLayout(10, 6, captionRow);
    flow->addWidget(new VynLabel(QStringLiteral("AVALIAÇÃO GERAL · ") + benchmarkName(left.category),
                                 color(heading)));
    // The badge keeps the letter case of the part's name: a mixed-case text passes the badge's case rule.
    badge_ = tied ? new VynStatusBadge(QStringLiteral("EMPATE TÉCNICO"), color(VynTheme::mutedText),
                                       vynIcon(QStringLiteral("balance")))
                  : new VynStatusBadge(QStringLiteral("Vencedor · ") + comparison.winner().name,
                                       color(VynTheme::text), vynIcon(QStringLiteral("trophy")));
    badge_->setObjectName(QStringLiteral("verdict-badge"));
    flow->addWidget(new PoppingHolder(badge_, timings.badgePop));
    statementColumn->addWidget(captionRow);
    auto *headline = plainText(comparison.headline(), 24, 900, heading);
    headline->setObjectName(QStringLiteral("verdict-headline"));
    headline->setLineHeight(1.1);
    statementColumn->addWidget(headline);
    statementColumn->addStretch(1);

    auto *scores = new QWidget;
    auto *scoreRow = new QHBoxLayout(scores);
    scoreRow->setContentsMargins(0, 0, 0, 0);
    scoreRow->setSpacing(10);
    const bool leftWins = !tied && left.benchmarkScore >= right.benchmarkScore;
    const bool rightWins = !tied && right.benchmarkScore > left.benchmarkScore;
    scoreRow->addWidget(scoreTile({QStringLiteral("A"), left.name, left.benchmarkScore, leftWins, tied, maxScore},
                                  timings),
                        1);
    scoreRow->addWidget(
        scoreTile({QStringLiteral("B"), right.name, right.benchmarkScore, rightWins, tied, maxScore}, timings), 1);

    auto *content = new ResponsiveRow(statement, 5, scores, 4, sideBySideFrom, 18);
    auto *module = new VynBrandModule(content, color(tied ? VynTheme::strongBorder : VynTheme::warmAccent),
                                      QMargins(22, 20, 22, 20));
    module->setObjectName(QStringLiteral("verdict-module"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(module);
}

} // namespace vyn
