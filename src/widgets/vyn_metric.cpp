/*
 * Builds two widgets: VynValueSwitcher cross-fades from its previous text to a new one, driven by
 * a QVariantAnimation whose value 0 → 1 is kept as `progress_`, and VynMetric is a hoverable
 * VynPanel that stacks a header row (icon box, stretch, label), the value switcher and a wrapped
 * caption. VynMetric's setters forward to those parts; setValue goes through the switcher, so only
 * a changed value animates.
 */
#include "widgets/vyn_metric.h"

#include "theme/vyn_theme.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vyn {

namespace {
VynPanelOptions hoverableOptions() {
    VynPanelOptions options;
    options.hoverable = true;
    return options;
}
} // namespace

VynValueSwitcher::VynValueSwitcher(const QString &text, const QFont &font, std::chrono::milliseconds duration,
                                   QWidget *parent)
    : QWidget(parent)
    , text_(text)
    , animation_(new QVariantAnimation(this)) {
    setFont(font);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(static_cast<int>(duration.count()));
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the progress and repaints.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        update();
    });
    // Once the animation finishes, the old text is dropped, so it no longer paints or widens the
    // size hint.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        progress_ = 1.0;
        leaving_.clear();
        update();
    });
}

void VynValueSwitcher::setText(const QString &text) {
    if (text == text_)
        return;
    // If a switch is already running, the half-shown text becomes the leaving one and the earlier
    // leaving text is discarded.
    leaving_ = text_;
    text_ = text;
    // The new text may be wider, so the layout is asked to remeasure.
    updateGeometry();
    animation_->stop();
    // A zero or negative duration switches at once, with no fade.
    if (animation_->duration() <= 0) {
        progress_ = 1.0;
        leaving_.clear();
        update();
        return;
    }
    progress_ = 0.0;
    animation_->start();
    update();
}

bool VynValueSwitcher::isSwitching() const {
    return animation_->state() == QAbstractAnimation::Running;
}

QSize VynValueSwitcher::sizeHint() const {
    const QFontMetricsF fm(font());
    // While a switch runs, the hint is wide enough for the wider of the two texts.
    const double width = std::max(fm.horizontalAdvance(text_), fm.horizontalAdvance(leaving_));
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(fm.height()))};
}

QSize VynValueSwitcher::minimumSizeHint() const {
    // A minimum width of 0 lets the layout squeeze the value, which paintEvent then elides.
    return {0, sizeHint().height()};
}

void VynValueSwitcher::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(inheritedTextColor(this));
    const QFontMetricsF fm(font());
    const double h = fm.height();
    // `shown` is both the opacity and the slide: with h = 30 and shown 0.5, the text sits 1.8 px
    // below its baseline; at 1 it rests at the ascent.
    const auto draw = [&](const QString &text, double shown) {
        if (text.isEmpty() || shown <= 0)
            return;
        painter.setOpacity(shown);
        const QString fitted = fm.elidedText(text, Qt::ElideRight, width());
        painter.drawText(QPointF(0, (1.0 - shown) * 0.12 * h + fm.ascent()), fitted);
    };
    // The leaving text fades as progress rises, so the two opacities always add up to 1.
    draw(leaving_, 1.0 - progress_);
    draw(text_, progress_);
}

class VynMetric::IconBox : public QWidget {
public:
    IconBox(const QIcon &icon, const QColor &color)
        : icon_(icon)
        , color_(color) {
        // An 18 px icon at (8, 8) leaves 8 px on each side of the 34 px box.
        setFixedSize(34, 34);
    }
    void setIcon(const QIcon &icon) {
        icon_ = icon;
        update();
    }
    void setColor(const QColor &color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline uses the colour at 32 % and the fill at 10 %.
        painter.setPen(QPen(VynTheme::withOpacity(color_, 0.32), 1.0));
        painter.setBrush(VynTheme::withOpacity(color_, 0.10));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
        paintVynIcon(painter, QRectF(8, 8, 18, 18), icon_, color_);
    }

private:
    QIcon icon_;
    QColor color_;
};

VynMetric::VynMetric(const QIcon &icon, const QString &label, const QString &value, const QString &caption,
                     const QColor &color, QWidget *parent, std::chrono::milliseconds valueDuration)
    : VynPanel(nullptr, hoverableOptions(), parent)
    , iconBox_(new IconBox(icon, color))
    , label_(new VynLabel(label))
    , value_(new VynValueSwitcher(value, VynTheme::font(22, 900, -0.6), valueDuration))
    , caption_(new VynText(caption, VynTheme::font(11, 400))) {
    caption_->setTextColor(VynTheme::color(VynTheme::mutedText));
    caption_->setWordWrap(true);
    // The content is built in its own widget and handed to the panel through setChild.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(iconBox_);
    row->addStretch(1);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addSpacing(18);
    column->addWidget(value_);
    column->addSpacing(4);
    column->addWidget(caption_);
    setChild(content);
}

void VynMetric::setValue(const QString &value) {
    value_->setText(value);
}
void VynMetric::setCaption(const QString &caption) {
    caption_->setText(caption);
}
void VynMetric::setLabel(const QString &label) {
    label_->setLabel(label);
}
void VynMetric::setColor(const QColor &color) {
    // Only the icon box takes the colour; the label and caption keep their own colours.
    iconBox_->setColor(color);
}
void VynMetric::setIcon(const QIcon &icon) {
    iconBox_->setIcon(icon);
}
QString VynMetric::value() const {
    return value_->text();
}

} // namespace vyn
