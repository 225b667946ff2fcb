/*
 * Builds a page header: a rounded pill holding the eyebrow label, a title and a description
 * stacked in one column, plus an optional trailing widget beside or under that column. The
 * constructor creates the widgets once. applyLayout then sets the title font size, margins, box
 * direction and spacing. resizeEvent calls applyLayout only when the width crosses compactBelow,
 * so a resize that stays on one side of the limit changes nothing. paintEvent draws a gradient bar
 * down the left edge and a short fading underline whose start and length follow the compact flag.
 */
#include "widgets/vyn_page_intro.h"

#include "theme/vyn_theme.h"
#include "widgets/vyn_label.h"

#include <QBoxLayout>
#include <QPainter>
#include <QResizeEvent>

namespace vyn {

namespace {

// The rounded pill that holds the eyebrow.
class EyebrowPill : public QWidget {
public:
    // The pill only wraps the given label with 9-px side margins. The Maximum horizontal policy,
    // together with AlignLeft in the column, keeps it as narrow as its label instead of stretching
    // across the column.
    explicit EyebrowPill(VynLabel *label) {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(9, 5, 9, 5);
        layout->addWidget(label);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-px pen on whole pixels, so the border is not blurred
        // across two pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height gives fully round ends, capped at 99. For example, a 26-px tall pill has
        // a box 25 px high after the inset, so the radius is 12.5.
        const double r = std::min(99.0, box.height() / 2.0);
        painter.setPen(QPen(VynTheme::withOpacity(VynTheme::warmAccent, 0.24), 1.0));
        painter.setBrush(VynTheme::withOpacity(VynTheme::warmAccent, 0.07));
        painter.drawRoundedRect(box, r, r);
    }
};

} // namespace

VynPageIntro::VynPageIntro(const QString &eyebrow, const QString &title, const QString &description,
                           QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , eyebrow_(new VynLabel(eyebrow, VynTheme::color(VynTheme::lightAccent)))
    , title_(new VynText(title))
    , description_(new VynText(description, VynTheme::font(12, 400)))
    , trailing_(trailing) {
    title_->setObjectName(QStringLiteral("page-intro-title"));
    title_->setTextColor(VynTheme::color(VynTheme::text));
    title_->setLineHeight(1.03);
    title_->setWordWrap(true);
    description_->setTextColor(VynTheme::color(VynTheme::secondaryText));
    description_->setLineHeight(1.45);
    description_->setWordWrap(true);
    description_->setMaximumWidth(760);

    auto *text = new QWidget;
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new EyebrowPill(eyebrow_), 0, Qt::AlignLeft);
    column->addSpacing(12);
    column->addWidget(title_);
    column->addSpacing(9);
    column->addWidget(description_);

    // The direction set here is provisional. applyLayout(false) right below sets the real one,
    // which is top-to-bottom when there is no trailing widget.
    body_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    body_->addWidget(text, 1);
    if (trailing_)
        body_->addWidget(trailing_);
    applyLayout(false);
}

void VynPageIntro::applyLayout(bool compact) {
    compact_ = compact;
    title_->setFont(VynTheme::font(compact ? 25 : 32, 900, -0.95));
    if (compact)
        body_->setContentsMargins(20, 16, 10, 18);
    else
        body_->setContentsMargins(24, 20, 18, 22);
    // The layout is stacked when compact or when there is no trailing widget. Example with a
    // trailing widget: at width 700 it is left-to-right with 32-px spacing and the trailing widget
    // centred vertically; at width 600 it is top-to-bottom with 16-px spacing and the widget
    // aligned left.
    const bool stacked = compact || !trailing_;
    body_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    body_->setSpacing(stacked ? 16 : 32);
    if (trailing_)
        body_->setAlignment(trailing_, stacked ? Qt::AlignLeft : Qt::AlignVCenter);
    update();
}

void VynPageIntro::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The first resize narrower than 650 px switches away from the non-compact state set by the
    // constructor. Later resizes relayout only on a real change.
    const bool compact = event->size().width() < compactBelow;
    if (compact != compact_)
        applyLayout(compact);
}

void VynPageIntro::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 3, 4, height() - 6);
    QLinearGradient barGradient(bar.topLeft(), bar.bottomRight());
    barGradient.setColorAt(0, VynTheme::color(VynTheme::lightAccent));
    barGradient.setColorAt(1, VynTheme::color(VynTheme::warmAccent));
    painter.fillRect(bar, barGradient);

    // The underline starts at the body's left margin so it lines up with the text.
    const double x = compact_ ? 20 : 24;
    const QRectF line(x, height() - 2, compact_ ? 120 : 220, 2);
    QLinearGradient lineGradient(line.topLeft(), line.topRight());
    lineGradient.setColorAt(0, VynTheme::color(VynTheme::warmAccent));
    lineGradient.setColorAt(1, Qt::transparent);
    painter.fillRect(line, lineGradient);
}

} // namespace vyn
