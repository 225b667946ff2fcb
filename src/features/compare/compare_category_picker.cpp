/*
 * Shows a two-tab picker for CPU and GPU in one panel. The picker holds the selection in selected_
 * and forces both tabs' check states from it. A tap re-asserts the current selection and emits
 * categoryChosen, so the tabs move only when the owner calls setSelected. Each tab eases a 0–1
 * raised value on every check change to fade its background and ink. The constructor settles both
 * tabs so the first look appears without animation.
 */
#include "features/compare/compare_category_picker.h"

#include "widgets/vyn_kit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace vyn {

namespace {

// Linear mix per channel, alpha included. t = 0 gives `from`, 1 gives `to`, and 0.5 gives the
// midpoint.
QColor blend(QColor from, QColor to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// Scales the theme colour's own alpha by t, so a raised value of 0 is fully transparent.
QColor faded(QRgb argb, double t) {
    QColor color = VynTheme::color(argb);
    color.setAlphaF(float(color.alphaF() * t));
    return color;
}

// One tab: an icon and the category's label in small heavy type, raised when selected; the look follows a
// change of the selection over `lookChange`.
class CategoryTab : public QAbstractButton {
public:
    // The CPU tab gets the circuit-board icon. Any other category gets the gamepad icon.
    CategoryTab(ComponentCategory category, std::chrono::milliseconds lookChange, QWidget *parent)
        : QAbstractButton(parent)
        , icon_(vynIcon(category == ComponentCategory::cpu ? QStringLiteral("circuit_board")
                                                           : QStringLiteral("gamepad")))
        , change_(new QVariantAnimation(this)) {
        change_->setObjectName(QStringLiteral("compare-tab-change"));
        // A negative duration is clamped to 0, which follow treats as "jump at once".
        change_->setDuration(int(std::max<qint64>(0, lookChange.count())));
        change_->setEasingCurve(QEasingCurve::InOutCubic);
        connect(change_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            setRaised(value.toDouble());
        });
        connect(this, &QAbstractButton::toggled, this, &CategoryTab::follow);
        // The raised property mirrors raised_ so the current look can be read from outside.
        setProperty("raised", 0.0);
        setText(label(category));
        setObjectName(category == ComponentCategory::cpu ? QStringLiteral("compare-tab-cpu")
                                                         : QStringLiteral("compare-tab-gpu"));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(VynTheme::font(12, 800));
        setMinimumHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {180, 40}; }

    // Takes the look of the current state at once.
    void settle() {
        change_->stop();
        setRaised(isChecked() ? 1.0 : 0.0);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // At 0 no background or border is drawn at all.
        if (raised_ > 0) {
            QPainterPath path;
            path.addRoundedRect(box, 6, 6);
            painter.fillPath(path, faded(VynTheme::activeSurface, raised_));
            painter.setPen(QPen(faded(VynTheme::strongBorder, raised_), 1));
            painter.drawPath(path);
        }
        const QColor ink =
            blend(VynTheme::color(VynTheme::mutedText), VynTheme::color(VynTheme::text), raised_);
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        // The icon (18) plus the gap (8) plus the text are centred as one block. Example: width
        // 180 and text 60 give a total of 86, so x = 47 and the text starts at 73.
        const int total = 18 + 8 + textWidth;
        const double x = (width() - total) / 2.0;
        paintVynIcon(painter, QRectF(x, (height() - 18) / 2.0, 18, 18), icon_, ink);
        painter.setPen(ink);
        painter.setFont(font());
        // Two extra pixels keep the last glyph from being clipped.
        painter.drawText(QRectF(x + 26, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    void follow(bool checked) {
        const double target = checked ? 1.0 : 0.0;
        change_->stop();
        // With a zero duration or a hidden tab, the look jumps straight to the target.
        if (change_->duration() == 0 || !isVisible()) {
            setRaised(target);
            return;
        }
        // Starting from the current raised_ lets a reversal mid-change continue smoothly instead
        // of restarting from an end.
        change_->setStartValue(raised_);
        change_->setEndValue(target);
        change_->start();
    }

    void setRaised(double raised) {
        raised_ = raised;
        setProperty("raised", raised);
        update();
    }

    QIcon icon_;
    QVariantAnimation *change_;
    double raised_ = 0;
};

} // namespace

CompareCategoryPicker::CompareCategoryPicker(ComponentCategory selected, std::chrono::milliseconds lookChange,
                                             QWidget *parent)
    : QWidget(parent)
    , selected_(selected) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const ComponentCategory category : {ComponentCategory::cpu, ComponentCategory::gpu}) {
        auto *tab = new CategoryTab(category, lookChange, content);
        connect(tab, &QAbstractButton::clicked, this, [this, category] {
            // The click has already toggled the tab. Re-applying selected_ restores both tabs
            // before the owner decides.
            setSelected(selected_); // a tap never unchecks the selected tab by itself
            Q_EMIT categoryChosen(category);
        });
        row->addWidget(tab, 1);
        tabs_.append(tab);
    }
    VynPanel::Options options;
    options.padding = QMargins(6, 6, 6, 6);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
    // The settle loop that follows drops the animations this call may have started, so the tabs
    // open already in their final look.
    setSelected(selected);
    for (QAbstractButton *tab : tabs_)
        static_cast<CategoryTab *>(tab)->settle();
}

void CompareCategoryPicker::setSelected(ComponentCategory selected) {
    selected_ = selected;
    // Index 0 is the CPU tab and 1 the GPU tab, the order of the constructor's loop.
    tabs_.at(0)->setChecked(selected == ComponentCategory::cpu);
    tabs_.at(1)->setChecked(selected == ComponentCategory::gpu);
}

QAbstractButton *CompareCategoryPicker::tab(ComponentCategory category) const {
    // Any category other than CPU maps to the GPU tab.
    return tabs_.at(category == ComponentCategory::cpu ? 0 : 1);
}

} // namespace vyn
