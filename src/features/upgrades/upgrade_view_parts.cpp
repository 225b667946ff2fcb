/*
 * Shared building blocks for the upgrade screens. column and row create zero-margin layouts owned
 * by the given widget, while outlinedButton, iconBox, textsAndButton and moneyCounter assemble
 * common pieces. Reveal fades and slides one child in after a delay. FillBar animates a rounded
 * bar from empty to its fill. FoldingPanel animates a body's height and a chevron's turn together,
 * keeping expanded_ as the state each toggle flips.
 */
#include "features/upgrades/upgrade_view_parts.h"

#include "features/shared/page_parts.h"
#include "services/store/money_text.h"
#include "widgets/vyn_animated_number.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vyn::upgrades_ui {

QVBoxLayout *column(QWidget *owner, int spacing) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row(QWidget *owner, int spacing) {
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QPushButton *outlinedButton(const QString &text, const QString &icon, std::function<void()> onClick,
                            QRgb color) {
    QPushButton *button = iconButton(text, icon, VynButtonKind::outlined, 16, VynTheme::color(color));
    // The slot checks onClick, so an empty function gives a button that does nothing when pressed.
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    return button;
}

QWidget *iconBox(const QString &icon, int size, int iconSize, QRgb color, double fillOpacity, double borderOpacity,
                 int radius) {
    auto *box = new QLabel;
    box->setFixedSize(size, size);
    box->setAlignment(Qt::AlignCenter);
    // The pixmap is rendered at the label's device pixel ratio, so the icon stays sharp on scaled
    // screens.
    box->setPixmap(vynIconPixmap(vynIcon(icon), iconSize, VynTheme::color(color), box->devicePixelRatioF()));
    // A border opacity of 0 or below drops the border. A radius of half the size gives a circle,
    // as 19 does for 38.
    const QString border = borderOpacity > 0
                               ? QStringLiteral("border: 1px solid %1;")
                                     .arg(VynTheme::withOpacity(color, borderOpacity).name(QColor::HexArgb))
                               : QStringLiteral("border: none;");
    box->setStyleSheet(QStringLiteral("background-color: %1; %2 border-radius: %3px;")
                           .arg(VynTheme::withOpacity(color, fillOpacity).name(QColor::HexArgb), border,
                                QString::number(radius)));
    return box;
}

QWidget *textsAndButton(QWidget *texts, QWidget *button, int breakpoint, int gap) {
    // The texts take the stretch and the button none; the row switches between side by side and
    // stacked at breakpoint.
    auto *content = new ResponsiveRow(texts, 1, button, 0, breakpoint, gap);
    // On each arrangement the button keeps its own size. It is centred vertically beside the
    // texts, or aligned left under them.
    content->setOnArrange([content, button](bool sideBySide) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (auto *box = qobject_cast<QBoxLayout *>(content->layout()))
            box->setAlignment(button, sideBySide ? Qt::AlignVCenter : Qt::AlignLeft);
    });
    return content;
}

QWidget *moneyCounter(double value, std::chrono::milliseconds duration, double size, int weight, QRgb color,
                      const QString &prefix) {
    return new VynAnimatedNumber(
        value,
        [size, weight, color, prefix](QWidget *previous, double current) -> QWidget * {
            // The first call, with no previous widget, creates a non-wrapping label. Later calls
            // only rewrite its text, so one label lives for the whole count.
            auto *label = static_cast<VynText *>(previous);
            if (!label) {
                label = plainText({}, size, weight, color);
                label->setWordWrap(false);
            }
            label->setText(prefix + groupedMoneyText(current));
            return label;
        },
        duration);
}

// --- Reveal ---

Reveal::Reveal(QWidget *child, RevealOptions options, QWidget *parent)
    : QWidget(parent)
    , child_(child)
    , options_(std::move(options)) {
    layout_ = column(this);
    layout_->addWidget(child_);
    // If already played or given no duration, the child shows at once with no effect attached.
    if (options_.played || options_.duration.count() <= 0) {
        apply(1.0);
        return;
    }
    opacity_ = new QGraphicsOpacityEffect(this);
    child_->setGraphicsEffect(opacity_);
    // The child starts fully transparent and shifted down before the first frame.
    apply(0.0);
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(options_.duration.count()));
    animation->setEasingCurve(options_.curve);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { apply(value.toDouble()); });
    // Setting a null effect lets Qt delete the opacity effect, so opacity_ is cleared to keep
    // apply from touching it.
    connect(animation, &QVariantAnimation::finished, this, [this] {
        apply(1.0);
        // Effects cost a render pass each frame; the settled child draws without one.
        child_->setGraphicsEffect(nullptr);
        opacity_ = nullptr;
    });
    // The animation starts only if it still exists when the delay ends.
    QPointer<QVariantAnimation> guard(animation);
    QTimer::singleShot(options_.delay, this, [guard] {
        if (guard)
            guard->start();
    });
}

void Reveal::apply(double value) {
    progress_ = value;
    // Overshooting curves push value past 1, so the opacity is clamped to the valid range.
    if (opacity_)
        opacity_->setOpacity(std::clamp(value, 0.0, 1.0));
    // A negative slidePixels switches to a fraction of the child's height.
    const double slide = options_.slidePixels >= 0 ? options_.slidePixels
                                                   : options_.slideFraction * std::max(0, child_->height());
    // Example: a slide of 12 at value 0.5 gives offset 6, a 6 px top margin. OutBack at value 1.1
    // gives -1, which becomes a 1 px bottom margin.
    const int offset = static_cast<int>(std::lround((1.0 - value) * slide));
    // The slide shifts the child inside a fixed box: the margin moves between the top and the bottom.
    layout_->setContentsMargins(0, std::max(0, offset), 0, std::max(0, -offset));
}

// --- FillBar ---

FillBar::FillBar(double fill, int height, QRgb color, std::chrono::milliseconds duration, QEasingCurve curve,
                 QWidget *parent)
    : QWidget(parent)
    , fill_(std::clamp(fill, 0.0, 1.0))
    , color_(color) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With no duration, the bar shows its fill at once and no animation is created.
    if (duration.count() <= 0) {
        shown_ = fill_;
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(fill_);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setEasingCurve(curve);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        shown_ = value.toDouble();
        update();
    });
    // The animation deletes itself once it stops.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FillBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Half the height as radius gives the track and fill round ends.
    const double radius = height() / 2.0;
    painter.setBrush(VynTheme::color(0xFF22272D));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // Example: a 170 px bar at 0.42 fills 71.4 px.
    const double width = std::clamp(shown_, 0.0, 1.0) * this->width();
    if (width > 0) {
        painter.setBrush(VynTheme::color(color_));
        // The fill is at least as wide as the bar is tall, so a tiny fill still draws a full round
        // cap. Example: 0.02 of 170 px is 3.4 px, drawn 4 px wide at height 4.
        painter.drawRoundedRect(QRectF(0, 0, std::max(width, double(height())), height()), radius, radius);
    }
}

// --- FoldingPanel ---

FoldingPanel::FoldingPanel(QWidget *header, QWidget *body, bool expanded,
                           std::chrono::milliseconds turnDuration, std::chrono::milliseconds foldDuration,
                           QWidget *parent)
    : QWidget(parent)
    , body_(body)
    , chevron_(new TurningChevron(20))
    , fold_(new QVariantAnimation(this))
    , turn_(new QVariantAnimation(this))
    , expanded_(expanded) {
    auto *layout = column(this, 0);
    auto *head = new QWidget;
    auto *headRow = row(head, 10);
    headRow->addWidget(header, 1);
    headRow->addWidget(chevron_, 0, Qt::AlignVCenter);
    layout->addWidget(head);
    layout->addWidget(body_);
    fold_->setDuration(static_cast<int>(foldDuration.count()));
    fold_->setEasingCurve(QEasingCurve::InOutCubic);
    turn_->setDuration(static_cast<int>(turnDuration.count()));
    turn_->setEasingCurve(QEasingCurve::InOutCubic);
    // Each frame limits the body's height to the progress times its height for the current width,
    // floored at 1. A 60 px body at 0.5 is held to 30 px.
    connect(fold_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        body_->setMaximumHeight(
            static_cast<int>(std::lround(value.toDouble() * std::max(1, body_->heightForWidth(width())))));
    });
    // When a fold finishes, settle fixes the final height and visibility.
    connect(fold_, &QVariantAnimation::finished, this, [this] { settle(); });
    connect(turn_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { chevron_->setTurn(value.toDouble()); });
    // The starting state is applied without animation.
    show(expanded_ ? 1 : 0, expanded_ ? 1 : 0);
}

void FoldingPanel::show(double fold, double turn) {
    // Between 0 and 1, the body stays visible but is held at zero height; only the running fold
    // produces the heights in between.
    body_->setMaximumHeight(fold >= 1 ? QWIDGETSIZE_MAX : 0);
    body_->setVisible(fold > 0);
    chevron_->setTurn(turn);
}

void FoldingPanel::settle() {
    // A folded body is hidden, not only squeezed to no height.
    body_->setMaximumHeight(expanded_ ? QWIDGETSIZE_MAX : 0);
    body_->setVisible(expanded_);
}

void FoldingPanel::toggle() {
    expanded_ = !expanded_;
    const double target = expanded_ ? 1.0 : 0.0;
    // Both animations are stopped and restarted from the opposite end. A toggle during a running
    // fold therefore starts over across the full range.
    for (QVariantAnimation *animation : {fold_, turn_}) {
        animation->stop();
        animation->setStartValue(1.0 - target);
        animation->setEndValue(target);
    }
    // With no fold duration, the body goes straight to its final state.
    if (fold_->duration() <= 0) {
        settle();
    } else {
        // The body unfolds from no height; while folding it stays shown until the fold ends.
        if (expanded_) {
            body_->setMaximumHeight(0);
            body_->setVisible(true);
        }
        fold_->start();
    }
    if (turn_->duration() <= 0)
        chevron_->setTurn(target);
    else
        turn_->start();
    // The callback receives the new state after the animations have been started.
    if (onToggled_)
        onToggled_(expanded_);
}

} // namespace vyn::upgrades_ui
