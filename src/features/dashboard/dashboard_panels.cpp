/*
 * Builds the dashboard's animated panels: a gradient value bar, a bottleneck verdict panel that
 * unfolds its advice on a tap, per-game estimate cards with a network header picture, and a panel
 * that lays those cards out in a responsive grid. Every motion goes through tween, which wraps a
 * widget-owned QVariantAnimation and forwards each eased value to a lambda, and runTo, which
 * restarts it from the value on screen so a reversal never jumps. GamePerformancePanel asks
 * GamePerformanceService for a rating and estimates whenever the inventory is set or the list is
 * toggled. It then reuses, updates or deletes GameCard widgets and hands them to CardGrid to
 * place.
 */
#include "features/dashboard/dashboard_panels.h"

#include "features/shared/page_parts.h"
#include "services/analysis/game_performance_service.h"
#include "theme/vyn_theme.h"
#include "widgets/network_picture_cache.h"
#include "widgets/vyn_animated_number.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_section_title.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vyn::dashboard {

namespace {

using namespace std::chrono_literals;

// Width over height of a card's picture area; the picture height is the card width divided by
// this, so a 300-wide card gets round(300 / 2.1395...) = 140 pixels.
constexpr double pictureAspect = 2.13953488372093;

// Frame rate as plain digits, shared by the tooltip text and the bar's accessible name.
QString fpsText(int fps) {
    return QString::number(fps);
}

// The cards in rows of equal columns, as high as their content.
class CardGrid : public QWidget {
public:
    // Declaring height-for-width makes the parent layout ask heightForWidth at the width it offers
    // instead of using a fixed height from sizeHint.
    explicit CardGrid(QWidget *parent)
        : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Breakpoints in pixels of grid width: 900 gives 3 columns, 600 gives 2 and 400 gives 1.
    // GamePerformancePanel::columns reuses these.
    static int columnsFor(int width) { return width >= 850 ? 3 : width >= 520 ? 2 : 1; }

    // The list does not own the cards; they are children of the grid and deleted by the panel.
    // updateGeometry makes the layout ask for the height again, and place positions the cards at
    // once at the current width.
    void setItems(const QList<GameCard *> &items) {
        items_ = items;
        updateGeometry();
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    // Height comes from the same pass that places the cards, run with apply false so nothing
    // moves.
    int heightForWidth(int width) const override { return arrange(width, false); }
    // Uses the present width, at least 1, so a grid that has not been resized yet still gets a row
    // layout.
    QSize sizeHint() const override { return {600, heightForWidth(std::max(1, width()))}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // Card width and row heights depend on the grid width, so every resize places the cards again.
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place() { arrange(width(), true); }

    // Lays rows of `columns` cards 10 pixels apart both ways. Each row is as tall as its tallest
    // card at the shared card width, and every card in that row is stretched to that height.
    int arrange(int width, bool apply) const {
        const int columns = columnsFor(width);
        // Example: width 900 gives 3 columns and (900 - 2 * 10) / 3 = 293 per card; the floor of 1
        // keeps very narrow grids from getting zero or negative card widths.
        const int cardWidth = std::max(1, (width - (columns - 1) * 10) / columns);
        int y = 0;
        for (qsizetype start = 0; start < items_.size(); start += columns) {
            int rowHeight = 0;
            for (qsizetype i = start; i < std::min<qsizetype>(start + columns, items_.size()); ++i)
                rowHeight = std::max(rowHeight, items_[i]->heightForWidth(cardWidth));
            // The column index i - start sets x, so with 293-wide cards the third card in a row
            // sits at 2 * 303 = 606.
            if (apply)
                for (qsizetype i = start; i < std::min<qsizetype>(start + columns, items_.size()); ++i)
                    items_[i]->setGeometry(static_cast<int>(i - start) * (cardWidth + 10), y, cardWidth,
                                           rowHeight);
            // A 10-pixel gap is added after every row, including the last.
            y += rowHeight + 10;
        }
        // Takes back the last row's trailing gap; with no cards y stays 0, and max keeps the
        // result from becoming -10.
        return std::max(0, y - 10);
    }

    QList<GameCard *> items_;
};

} // namespace

QLinearGradient accentGradient(const QRectF &box) {
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, VynTheme::color(VynTheme::lightAccent));
    gradient.setColorAt(1, VynTheme::color(VynTheme::warmAccent));
    return gradient;
}

// The animation is a child of `owner`, which deletes it, and the connection uses `owner` as its
// context, so `step` is no longer called once the owner is gone. Nothing starts the animation
// here; callers use runTo.
QVariantAnimation *tween(QObject *owner, std::chrono::milliseconds duration, QEasingCurve curve,
                         std::function<void(double)> step) {
    auto *animation = new QVariantAnimation(owner);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [step = std::move(step)](const QVariant &value) { step(value.toDouble()); });
    return animation;
}

// Stopping first lets a new target replace a run in progress. Callers pass the value currently
// displayed as `from`, so the motion carries on from where it is.
void runTo(QVariantAnimation *animation, double from, double to) {
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

// The balanced case breaks out of the switch and reaches the success colour at the end.
QRgb severityColor(BottleneckSeverity severity) {
    switch (severity) {
    case BottleneckSeverity::critical:
        return VynTheme::error;
    case BottleneckSeverity::attention:
        return VynTheme::warning;
    case BottleneckSeverity::balanced:
        break;
    }
    return VynTheme::success;
}

// AnimatedBrandBar

AnimatedBrandBar::AnimatedBrandBar(double fraction, int barHeight, const QString &label, QWidget *parent)
    : QWidget(parent) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each animated value only sets shown_ and repaints; shown_ is what paintEvent draws, and
    // target_ is where it is heading.
    animation_ = tween(this, 620ms, QEasingCurve::OutCubic, [this](double value) {
        shown_ = value;
        update();
    });
    setLabel(label);
    setFraction(fraction);
}

void AnimatedBrandBar::setFraction(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Skips a restart when the same fraction is already being animated to or already shown, so
    // repeated calls with an unchanged value do not replay the growth. A bar built with fraction 0
    // also returns here, because target_ and shown_ both start at 0.
    if (fraction == target_ && (animation_->state() == QAbstractAnimation::Running || shown_ == target_))
        return;
    target_ = fraction;
    // The accessible description follows the target, so 0.456 reads "46%".
    setAccessibleDescription(valueText());
    runTo(animation_, shown_, target_);
}

void AnimatedBrandBar::setLabel(const QString &label) {
    setAccessibleName(label);
}

QString AnimatedBrandBar::valueText() const {
    return QString::number(std::lround(target_ * 100)) + QStringLiteral("%");
}

void AnimatedBrandBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    // Half the height gives pill-shaped ends, so a 6-high bar gets radius 3; the 99 cap only
    // matters for bars taller than 198.
    const double radius = std::min(99.0, track.height() / 2);
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    // Clipping to the rounded track rounds both the track and the ends of the fill, so the fill
    // rectangle itself needs no corners.
    painter.setClipPath(clip);
    painter.fillRect(track, VynTheme::color(VynTheme::raisedSurface));
    // The fill width is the displayed fraction of the track: 0.5 of a 200-wide bar fills 100. The
    // gradient is built on the fill rectangle, so its whole colour range shows at any length.
    const QRectF fill(track.left(), track.top(), track.width() * shown_, track.height());
    if (fill.width() > 0)
        painter.fillRect(fill, accentGradient(fill));
}

// BottleneckPanel

BottleneckPanel::BottleneckPanel(const BottleneckReport &report, QWidget *parent)
    : QWidget(parent)
    , report_(report) {
    // Row: the severity circle, a text column with eyebrow, title, folding details and hint, and
    // then the chevron. The row becomes the content of a tappable VynPanel.
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    // The circle holds a single icon widget, which refresh replaces when the severity colour
    // changes.
    circle_ = new QWidget;
    circle_->setFixedSize(46, 46);
    auto *circleLayout = new QHBoxLayout(circle_);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(circle_, 0, Qt::AlignVCenter);
    rowLayout->addSpacing(14);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    eyebrow_ = new VynLabel(QString());
    columnLayout->addWidget(eyebrow_);
    columnLayout->addSpacing(5);
    title_ = new VynText(QString(), VynTheme::font(15, 900));
    title_->setElided(true);
    columnLayout->addWidget(title_);
    detailsBox_ = new QWidget;
    auto *detailsLayout = new QVBoxLayout(detailsBox_);
    // This 7-pixel top margin is added to the text height wherever the full unfolded height is
    // computed.
    detailsLayout->setContentsMargins(0, 7, 0, 0);
    // Details start folded, with height 0 and no text widget; toggle creates the text widget on
    // the first unfold.
    detailsBox_->setMaximumHeight(0);
    columnLayout->addWidget(detailsBox_);
    columnLayout->addSpacing(5);
    hint_ = new VynText(QString(), VynTheme::font(9, 700));
    columnLayout->addWidget(hint_);
    rowLayout->addWidget(column, 1);

    chevron_ = new TurningChevron(20, VynTheme::mutedText);
    chevronTurn_ = tween(this, 240ms, QEasingCurve::InOutCubic, [this](double value) { chevron_->setTurn(value); });
    rowLayout->addWidget(chevron_, 0, Qt::AlignVCenter);

    VynPanelOptions options;
    options.padding = QMargins(18, 18, 18, 18);
    options.color = VynTheme::color(VynTheme::panel);
    options.hoverable = true;
    // The whole panel is the tap target.
    options.onTap = [this] {
        toggle();
    };
    panel_ = new VynPanel(row, options);
    panel_->setObjectName(QStringLiteral("bottleneck-panel"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);

    unfold_ = tween(this, 240ms, QEasingCurve::OutCubic, [this](double value) {
        // The full height is measured on every frame at the box's current width, so an unfold
        // follows width or text changes mid-run. For example, 0.5 of an 80-high text plus 7 gives
        // round(43.5) = 44.
        const int full = details_ ? details_->heightForWidth(std::max(1, detailsBox_->width())) + 7 : 0;
        detailsBox_->setMaximumHeight(static_cast<int>(std::lround(full * value)));
    });
    connect(unfold_, &QVariantAnimation::finished, this, [this] {
        // After a collapse the text widget is dropped and built again on the next unfold. After an
        // unfold the cap is lifted, so the details can follow later text or width changes instead
        // of staying at the last animated height.
        if (!expanded_ && details_) {
            details_->deleteLater();
            details_ = nullptr;
            detailsBox_->setMaximumHeight(0);
        } else if (expanded_) {
            detailsBox_->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    });

    // The panel rises 14 into place once, with a slight overshoot.
    auto *opacity = new QGraphicsOpacityEffect(this);
    // Starts invisible so the panel does not appear at full strength before the first frame.
    opacity->setOpacity(0);
    setGraphicsEffect(opacity);
    entrance_ = tween(this, 700ms, QEasingCurve::OutBack, [this, opacity](double t) {
        // OutBack runs past 1 near the end, so opacity is clamped. The margin can briefly go
        // negative, for example round((1 - 1.1) * 14) = -1, which lifts the panel just above its
        // resting place.
        opacity->setOpacity(std::clamp(t, 0.0, 1.0));
        this->layout()->setContentsMargins(0, static_cast<int>(std::lround((1 - t) * 14)), 0, 0);
    });
    connect(entrance_, &QVariantAnimation::finished, this, [this] {
        // Replacing the effect makes Qt delete it, and the pointer captured by the step lambda
        // goes with it, so entrance_ is started only once, from the constructor.
        setGraphicsEffect(nullptr);
        this->layout()->setContentsMargins(0, 0, 0, 0);
    });
    runTo(entrance_, 0.0, 1.0);
    refresh();
}

void BottleneckPanel::setReport(const BottleneckReport &report) {
    // Equal reports skip refresh, so repeated identical updates leave the labels as they are.
    if (report == report_)
        return;
    report_ = report;
    refresh();
}

void BottleneckPanel::toggle() {
    // The flag flips first, so refresh shows the matching hint and the finished handler of unfold_
    // sees the new direction.
    expanded_ = !expanded_;
    // The text widget is created only when unfolding with none present; an unfold that interrupts
    // a collapse reuses the existing widget.
    if (expanded_ && !details_) {
        details_ = new VynText(QString(), VynTheme::font(10, 400));
        details_->setObjectName(QStringLiteral("bottleneck-details"));
        details_->setWordWrap(true);
        details_->setLineHeight(1.4);
        details_->setTextColor(VynTheme::color(VynTheme::secondaryText));
        detailsBox_->layout()->addWidget(details_);
    }
    refresh();
    runTo(chevronTurn_, chevron_->turn(), expanded_ ? 1.0 : 0.0);
    // The fold starts from the fraction currently visible: a cap of 40 over a full height of 80
    // starts at 0.5. A cap of QWIDGETSIZE_MAX marks a finished unfold and counts as 1.
    const int shown = detailsBox_->maximumHeight();
    const int full = details_ ? details_->heightForWidth(std::max(1, detailsBox_->width())) + 7 : 1;
    const double from =
        std::clamp(full > 0 && shown != QWIDGETSIZE_MAX ? double(shown) / full : 1.0, 0.0, 1.0);
    runTo(unfold_, from, expanded_ ? 1.0 : 0.0);
}

void BottleneckPanel::refresh() {
    const QRgb color = severityColor(report_.severity);
    panel_->setColors(VynTheme::color(VynTheme::panel), VynTheme::withOpacity(color, 0.48));
    eyebrow_->setLabel(QStringLiteral("DIAGNÓSTICO DE GARGALO · ") + report_.metric);
    eyebrow_->setColor(VynTheme::color(color));
    title_->setText(report_.title);
    // The text is set only while the details widget exists; toggle creates it before calling
    // refresh, so a new widget gets the description straight away.
    if (details_)
        details_->setText(report_.description);
    hint_->setText(expanded_ ? QStringLiteral("Toque para recolher") : QStringLiteral("Toque para entender"));
    hint_->setTextColor(VynTheme::color(color));

    // The circle: a tinted disc with the radar in the severity colour.
    if (color == circleColor_)
        return;
    circleColor_ = color;
    // The circle layout holds at most one item. The old icon widget and its layout item are both
    // deleted before the new icon is added.
    QLayoutItem *old = circle_->layout()->takeAt(0);
    if (old) {
        delete old->widget();
        delete old;
    }
    auto *icon = iconLabel(QStringLiteral("radar"), 22, color);
    icon->setAlignment(Qt::AlignCenter);
    // The disc is the severity colour at alpha 31 of 255 behind the icon, and the 23px radius is
    // half of the 46-pixel circle.
    icon->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,31); border-radius: 23px;")
                            .arg(qRed(color))
                            .arg(qGreen(color))
                            .arg(qBlue(color)));
    circle_->layout()->addWidget(icon);
}

// GameCard

GameCard::GameCard(const GamePerformanceEstimate &estimate, const GamePictureSource &source, QWidget *parent)
    : QWidget(parent)
    , estimate_(estimate)
    , source_(source) {
    // hovered_ is the instant state that picks the status text, while hover_ eases between 0 and 1
    // over 180 ms and blends the fill and border colours in paintEvent.
    setAttribute(Qt::WA_Hover);
    hoverAnimation_ = tween(this, 180ms, QEasingCurve::OutCubic, [this](double value) {
        hover_ = value;
        update();
    });

    // body_ is placed by hand in resizeEvent, below the picture area; the card itself has no
    // layout.
    body_ = new QWidget(this);
    auto *layout = new QVBoxLayout(body_);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    name_ = new VynText(QString(), VynTheme::font(11, 900));
    name_->setElided(true);
    layout->addWidget(name_);
    layout->addSpacing(9);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto *medium = new VynText(QStringLiteral("Médio"), VynTheme::font(8, 700));
    medium->setTextColor(VynTheme::color(VynTheme::mutedText));
    row->addWidget(medium, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The factory receives its previous widget, or null the first time, and reuses it, so each
    // frame only resets the text. The cast relies on every widget it receives having come from
    // this factory.
    average_ = new VynAnimatedNumber(
        estimate_.averageFps,
        [](QWidget *previous, double current) -> QWidget * {
            auto *text = static_cast<VynText *>(previous);
            if (!text)
                text = new VynText(QString(), VynTheme::font(13, 900));
            text->setText(QString::number(std::lround(current)) + QStringLiteral(" FPS"));
            return text;
        },
        480ms);
    row->addWidget(average_, 0, Qt::AlignVCenter);
    layout->addLayout(row);
    layout->addSpacing(6);
    // The bar is created at 0, so the first setEstimate animates it up to the game's fraction.
    bar_ = new AnimatedBrandBar(0, 6, QString());
    layout->addWidget(bar_);
    layout->addSpacing(7);
    status_ = new VynText(QString(), VynTheme::font(8, 700));
    status_->setElided(true);
    status_->setTextColor(VynTheme::color(VynTheme::mutedText));
    layout->addWidget(status_);

    // Fills every text and starts the picture load; estimate_ was already stored by the
    // initializer list, and setEstimate assigns it again.
    setEstimate(estimate);
}

QString GameCard::tooltipText() const {
    return QStringLiteral("Baixo ") + fpsText(estimate_.lowFps) + QStringLiteral(" · Alto ") +
           fpsText(estimate_.highFps) + QStringLiteral(" FPS");
}

void GameCard::setEstimate(const GamePerformanceEstimate &estimate) {
    estimate_ = estimate;
    name_->setText(estimate_.name);
    average_->setValue(estimate_.averageFps);
    // An average of 180 FPS fills the bar: 90 FPS gives 0.5, and anything above 180 is clamped to
    // a full bar.
    bar_->setFraction(std::clamp(estimate_.averageFps / 180.0, 0.0, 1.0));
    bar_->setLabel(estimate_.name + QStringLiteral(", ") + fpsText(estimate_.averageFps) +
                   QStringLiteral(" FPS médios"));
    // The object name carries the game's name, so bars in different cards get different names.
    bar_->setObjectName(QStringLiteral("fps-bar-") + estimate_.name);
    bar_->setToolTip(tooltipText());
    refreshTexts();
    loadPicture();
}

void GameCard::refreshTexts() {
    // Hovering replaces the resolution and limiting-component line with the low/high range, for
    // example "Baixo 48 · Alto 92 FPS".
    status_->setText(hovered_ ? tooltipText()
                              : QStringLiteral("1080p · Limite ") + estimate_.limitingComponent);
}

void GameCard::loadPicture() {
    // An unchanged URL keeps the current picture and any fetch already under way.
    if (estimate_.imageUrl == requestedUrl_)
        return;
    requestedUrl_ = estimate_.imageUrl;
    // The old picture is cleared before the host check, so a rejected or still-loading URL shows
    // the placeholder rather than the previous game.
    picture_ = QImage();
    update();
    const QUrl url(estimate_.imageUrl);
    // Only the game store's own picture host, over https.
    if (url.host().compare(source_.host, Qt::CaseInsensitive) != 0)
        return;
    NetworkPictureCache &cache = source_.cache ? *source_.cache : NetworkPictureCache::instance();
    const QString wanted = requestedUrl_;
    // The request allows only the https scheme and uses this card as context. The captured
    // `wanted` drops any reply whose URL was replaced in the meantime.
    cache.fetch({url, {QStringLiteral("https")}, {}}, this, [this, wanted](const QImage &picture) {
        if (wanted != requestedUrl_)
            return;
        picture_ = picture;
        update();
    });
}

int GameCard::pictureHeight() const {
    return static_cast<int>(std::lround(width() / pictureAspect));
}

int GameCard::heightForWidth(int width) const {
    // Picture height at this width plus the body's preferred height; at 300 wide that is 140 plus
    // the body, which matches the split resizeEvent makes at that width.
    return static_cast<int>(std::lround(width / pictureAspect)) + body_->sizeHint().height();
}

void GameCard::resizeEvent(QResizeEvent *) {
    // The body takes whatever height is left below the picture.
    body_->setGeometry(0, pictureHeight(), width(), height() - pictureHeight());
}

void GameCard::enterEvent(QEnterEvent *) {
    hovered_ = true;
    refreshTexts();
    // Animating from the current hover_ lets a quick leave and re-enter reverse smoothly.
    runTo(hoverAnimation_, hover_, 1.0);
}

void GameCard::leaveEvent(QEvent *) {
    hovered_ = false;
    refreshTexts();
    runTo(hoverAnimation_, hover_, 0.0);
}

void GameCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it stays sharp and inside
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 7, 7);
    painter.fillPath(outline, VynTheme::lerp(VynTheme::color(VynTheme::barSurface),
                                             VynTheme::color(VynTheme::activeSurface), hover_));

    painter.save();
    painter.setClipPath(outline);
    const QRectF area(0, 0, width(), pictureHeight());
    if (!picture_.isNull()) {
        // KeepAspectRatioByExpanding covers the whole area, and centring the result crops equal
        // amounts from opposite sides; a wider picture loses its left and right edges.
        const QSizeF scaled = QSizeF(picture_.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(area.center().x() - scaled.width() / 2, area.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.drawImage(target, picture_);
    } else {
        // With no picture, including while one is loading, a raised fill with a 38-pixel gamepad
        // icon at the centre takes its place.
        painter.fillRect(area, VynTheme::color(VynTheme::raisedSurface));
        paintVynIcon(painter, QRectF(area.center().x() - 19, area.center().y() - 19, 38, 38),
                     vynIcon(QStringLiteral("gamepad")), VynTheme::color(VynTheme::warmAccent));
    }
    // Darkens the area toward its bottom edge, over either the picture or the placeholder.
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(1, QColor::fromRgba(0xB3101115));
    painter.fillRect(area, shade);

    // The "1080P" badge, 8 from the top and the right.
    const QFont badgeFont = VynTheme::font(8, 900);
    const QFontMetricsF metrics(badgeFont);
    const QString badge = QStringLiteral("1080P");
    // The badge is the text width plus 7 pixels on each side, and the text height plus 4 above and
    // 4 below.
    const QSizeF badgeSize(metrics.horizontalAdvance(badge) + 14, metrics.height() + 8);
    const QRectF badgeBox(area.right() - 8 - badgeSize.width(), 8, badgeSize.width(), badgeSize.height());
    QPainterPath shadow;
    // The shadow is the same shape shifted 2 pixels down at low alpha and drawn first, so the
    // badge covers all of it except its bottom edge.
    shadow.addRoundedRect(badgeBox.translated(0, 2), 4, 4);
    painter.fillPath(shadow, QColor(0, 0, 0, 60));
    QPainterPath badgePath;
    badgePath.addRoundedRect(badgeBox, 4, 4);
    painter.fillPath(badgePath, accentGradient(badgeBox));
    painter.setFont(badgeFont);
    painter.setPen(VynTheme::color(VynTheme::background));
    painter.drawText(badgeBox, Qt::AlignCenter, badge);
    // Restoring ends the clip, so the border below is stroked along the full outline.
    painter.restore();

    const QColor border = VynTheme::lerp(VynTheme::color(VynTheme::border),
                                         VynTheme::withOpacity(VynTheme::warmAccent, 0.62), hover_);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

// GamePerformancePanel

GamePerformancePanel::GamePerformancePanel(const GamePictureSource &source, QWidget *parent)
    : QWidget(parent)
    , source_(source) {
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);

    // Shown instead of content_ while no inventory is set; setInventory switches between the two.
    waiting_ = new QWidget;
    waiting_->setFixedHeight(220);
    auto *waitingLayout = new QVBoxLayout(waiting_);
    auto *waitingText =
        new VynText(QStringLiteral("Analisando jogos para o seu PC..."), VynTheme::font(12, 400));
    waitingText->setTextColor(VynTheme::color(VynTheme::mutedText));
    waitingText->setAlignment(Qt::AlignCenter);
    waitingLayout->addWidget(waitingText, 0, Qt::AlignCenter);
    holderLayout->addWidget(waiting_);

    content_ = new QWidget;
    auto *layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(
        new VynSectionTitle(QStringLiteral("Pick 15 jogos"), QStringLiteral("Quanto seu PC deve entregar?")),
        1);
    auto *scoreColumn = new QWidget;
    scoreColumn->setFixedWidth(132);
    auto *scoreLayout = new QVBoxLayout(scoreColumn);
    scoreLayout->setContentsMargins(0, 0, 0, 0);
    scoreLayout->setSpacing(0);
    // Reuses its previous text widget and sets the right alignment only once, when the widget is
    // created.
    score_ = new VynAnimatedNumber(
        0,
        [](QWidget *previous, double current) -> QWidget * {
            auto *text = static_cast<VynText *>(previous);
            if (!text) {
                text = new VynText(QString(), VynTheme::font(12, 900));
                text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            text->setText(QString::number(std::lround(current)) + QStringLiteral(" FPS típicos"));
            return text;
        },
        620ms);
    scoreLayout->addWidget(score_, 0, Qt::AlignRight);
    scoreLayout->addSpacing(7);
    scoreBar_ = new AnimatedBrandBar(0, 4, QStringLiteral("Desempenho típico estimado nos jogos"));
    scoreLayout->addWidget(scoreBar_);
    header->addWidget(scoreColumn, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addSpacing(5);
    description_ = new VynText(QString(), VynTheme::font(9, 400));
    description_->setWordWrap(true);
    description_->setTextColor(VynTheme::color(VynTheme::mutedText));
    layout->addWidget(description_);
    layout->addSpacing(14);
    grid_ = new CardGrid(content_);
    layout->addWidget(grid_);
    layout->addSpacing(12);
    toggle_ = iconButton(QStringLiteral("Ver os 15 jogos"), QStringLiteral("chevron_down"),
                         VynButtonKind::outlined, 17, VynTheme::color(VynTheme::text));
    // The chevron turns half a turn while expanded.
    toggleTurn_ = tween(this, 220ms, QEasingCurve::InOutCubic, [this](double turn) {
        toggleAngle_ = turn;
        // Rebuilds the icon on every frame: the chevron pixmap at the button's pixel ratio is
        // rotated about its centre, 8.5 being half the 17-pixel size, so turn 0.5 draws it upside
        // down.
        QPixmap base = vynIconPixmap(vynIcon(QStringLiteral("chevron_down")), 17,
                                     VynTheme::color(VynTheme::text), toggle_->devicePixelRatioF());
        QPixmap turned(base.size());
        turned.setDevicePixelRatio(base.devicePixelRatio());
        turned.fill(Qt::transparent);
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre(8.5, 8.5);
        painter.translate(centre);
        painter.rotate(turn * 360);
        painter.translate(-centre);
        painter.drawPixmap(0, 0, base);
        painter.end();
        toggle_->setIcon(QIcon(turned));
    });
    connect(toggle_, &QPushButton::clicked, this, [this] { toggle(); });
    layout->addWidget(toggle_, 0, Qt::AlignLeft);
    holderLayout->addWidget(content_);

    VynPanelOptions options;
    options.padding = QMargins(18, 18, 18, 18);
    options.color = VynTheme::color(VynTheme::panel);
    options.borderColor = VynTheme::color(VynTheme::border);
    panel_ = new VynPanel(holder, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);

    // Starts in the waiting state with no cards.
    setInventory(std::nullopt);
}

void GamePerformancePanel::setInventory(const std::optional<HardwareInventory> &inventory) {
    inventory_ = inventory;
    waiting_->setVisible(!inventory_);
    content_->setVisible(inventory_.has_value());
    if (!inventory_) {
        // Clearing the inventory deletes every card and then hands the grid an empty list, so the
        // grid keeps no pointers to deleted cards.
        qDeleteAll(cards_);
        cards_.clear();
        static_cast<CardGrid *>(grid_)->setItems(cards_);
        return;
    }
    // A new service object computes the rating from the inventory on every call.
    const PcGameRating rating = GamePerformanceService().rating(*inventory_);
    score_->setValue(rating.score);
    // A score of 140 fills the bar, so 70 gives 0.5.
    scoreBar_->setFraction(std::clamp(rating.score / 140.0, 0.0, 1.0));
    description_->setText(
        rating.description +
        QStringLiteral(" Estimativa calibrada em 1080p, sem ray tracing; não é benchmark real."));
    rebuildCards();
}

void GamePerformancePanel::toggle() {
    expanded_ = !expanded_;
    toggle_->setText(expanded_ ? QStringLiteral("Mostrar menos jogos") : QStringLiteral("Ver os 15 jogos"));
    // Rotates from the current angle to half a turn when expanded and back to 0 when collapsed.
    runTo(toggleTurn_, toggleAngle_, expanded_ ? 0.5 : 0.0);
    // Without an inventory there are no cards to change; the next setInventory builds them using
    // the new expanded_.
    if (inventory_)
        rebuildCards();
}

void GamePerformancePanel::rebuildCards() {
    // Requires inventory_ to be set, which both callers ensure. Estimates are computed again each
    // time and matched to cards by position.
    const QList<GamePerformanceEstimate> estimates = GamePerformanceService().estimate(*inventory_);
    // Collapsed shows the first 6 estimates, or all of them if there are fewer; expanded shows
    // every estimate.
    const qsizetype shown = expanded_ ? estimates.size() : std::min<qsizetype>(6, estimates.size());
    // Surplus cards are deleted from the end before setItems, so the grid only receives live
    // cards.
    while (cards_.size() > shown)
        delete cards_.takeLast();
    for (qsizetype i = 0; i < shown; ++i) {
        if (i < cards_.size()) {
            // Cards whose estimate has not changed are left alone, so their bars and numbers do
            // not replay.
            if (!(cards_[i]->estimate() == estimates[i]))
                cards_[i]->setEstimate(estimates[i]);
        } else {
            // New cards are children of the grid, which places them itself rather than through a
            // layout, so each one must be shown explicitly.
            auto *card = new GameCard(estimates[i], source_, grid_);
            card->show();
            cards_.append(card);
        }
    }
    static_cast<CardGrid *>(grid_)->setItems(cards_);
}

int GamePerformancePanel::columns() const {
    // Uses the same breakpoints as the grid's placement, at the grid's current width.
    return CardGrid::columnsFor(grid_->width());
}

} // namespace vyn::dashboard
