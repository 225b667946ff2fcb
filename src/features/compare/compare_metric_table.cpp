/*
 * Builds the characteristic table and the staggered entry of its cards. For each pair of metrics
 * at the same index, metricCard asks compareMetric which side is better and metricStates turns
 * that into a state per side. It then draws one box per side, styled through lookOf.
 * CompareStaggeredReveal wraps each card and positions the card by hand, so it can slide up and
 * fade in after a delay that grows with its index. CompareMetricTable makes one wrapper per shared
 * index, lays the wrappers out in one or two grid columns by width, and adds the colour note
 * below.
 */
#include "features/compare/compare_metric_table.h"

#include "features/shared/page_parts.h"
#include "services/upgrades/component_comparison.h"
#include "widgets/vyn_kit.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>

namespace vyn {

namespace {

// A single accent is used for both side captions, as in the identity bar.
constexpr QRgb sideAccent = VynTheme::secondaryText;

struct StateLook {
    QRgb ink;
    QString word;
    QString icon;
};

// Maps a state to its ink, word and icon. The neutral state falls through to the final return,
// which has an empty word, so its box shows no word label, only the info icon.
StateLook lookOf(MetricState state) {
    switch (state) {
    case MetricState::winner:
        return {VynTheme::text, QStringLiteral("MELHOR"), QStringLiteral("arrow_upward")};
    case MetricState::loser:
        return {VynTheme::mutedText, QStringLiteral("PIOR"), QStringLiteral("arrow_downward")};
    case MetricState::tie:
        return {VynTheme::strongBorder, QStringLiteral("IGUAL"), QStringLiteral("equals")};
    case MetricState::neutral:
        break;
    }
    return {VynTheme::strongBorder, QString(), QStringLiteral("info_rounded")};
}

// One side of one characteristic, coloured by its state.
QWidget *metricBox(const QString &side, const QString &value, MetricState state) {
    const StateLook look = lookOf(state);
    // A neutral box ignores the state ink: the icon is muted, the value is secondary text, and the
    // box uses the plain panel and border colours.
    const bool neutral = state == MetricState::neutral;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(iconLabel(look.icon, 13, neutral ? VynTheme::mutedText : look.ink));
    auto *sideText = plainText(QStringLiteral("LADO ") + side, 9, 900, sideAccent);
    sideText->setWordWrap(false);
    top->addWidget(sideText, 1);
    if (!look.word.isEmpty()) {
        auto *word = plainText(look.word, 9, 900, look.ink);
        word->setObjectName(QStringLiteral("metric-word"));
        word->setWordWrap(false);
        top->addWidget(word);
    }
    column->addLayout(top);
    auto *valueText = plainText(value, 11, 800, neutral ? VynTheme::secondaryText : look.ink);
    valueText->setElided(true);
    column->addWidget(valueText);

    VynPanel::Options options;
    options.padding = QMargins(10, 8, 10, 8);
    // A non-neutral box is tinted from its state ink, at 7 % for the fill and 38 % for the border.
    options.color = neutral ? VynTheme::color(VynTheme::panel) : VynTheme::withOpacity(look.ink, 0.07);
    options.borderColor = neutral ? VynTheme::color(VynTheme::border) : VynTheme::withOpacity(look.ink, 0.38);
    auto *box = new VynPanel(content, options);
    box->setObjectName(QStringLiteral("metric-box-") + side);
    // The state is stored as an int property on the box, so it can be read from the widget.
    box->setProperty("state", int(state));
    return box;
}

// One characteristic of A against B at the same position.
QWidget *metricCard(ComponentCategory category, const ComponentMetric &a, const ComponentMetric &b) {
    // The result decides the better side and the optional badge. metricStates turns it into one
    // state per box. The card's label is taken from A's metric only.
    const MetricResult result = compareMetric(category, a, b);
    const MetricStates states = metricStates(a, b, result);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(new VynLabel(a.label), 1);
    // The badge appears only when the result has a label. Its icon is trending_down when lower
    // values win and trending_up otherwise.
    if (result.label) {
        auto *badge = new VynStatusBadge(*result.label, VynTheme::color(sideAccent),
                                         vynIcon(result.lowerIsBetter ? QStringLiteral("trending_down")
                                                                      : QStringLiteral("trending_up")));
        badge->setObjectName(QStringLiteral("metric-badge"));
        header->addWidget(badge);
    }
    column->addLayout(header);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(metricBox(QStringLiteral("A"), a.value, states.left), 1);
    auto *versus = plainText(QStringLiteral("VS"), 9, 900, VynTheme::mutedText);
    versus->setWordWrap(false);
    row->addWidget(versus);
    row->addWidget(metricBox(QStringLiteral("B"), b.value, states.right), 1);
    column->addLayout(row);

    VynPanel::Options options;
    options.padding = QMargins(14, 12, 14, 12);
    options.color = VynTheme::color(VynTheme::barSurface);
    auto *card = new VynPanel(content, options);
    card->setObjectName(QStringLiteral("metric-card"));
    card->setProperty("metricLabel", a.label);
    return card;
}

} // namespace

CompareStaggeredReveal::CompareStaggeredReveal(int index, QWidget *child, CompareRevealTimings timings,
                                               bool animate, QWidget *parent)
    : QWidget(parent)
    , child_(child)
    , delay_(timings.delay + timings.step * index) {
    // The wrapper has no layout of its own. place() sets the child's geometry by hand, which is
    // what allows the vertical offset.
    child_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(int(timings.duration.count()));
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        place();
    });
    // On finish, progress is pinned to exactly 1 and the opacity effect is removed, so the shown
    // card is drawn without an effect.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        progress_ = 1;
        child_->setGraphicsEffect(nullptr);
        place();
    });
    // Without animation, the card counts as started at full progress. No effect or timer is set,
    // and the first resize places it directly.
    if (!animate) {
        started_ = true;
        progress_ = 1;
        return;
    }
    auto *fade = new QGraphicsOpacityEffect(child_);
    fade->setOpacity(0);
    child_->setGraphicsEffect(fade);
    // The timer belongs to the card, so a card gone before its delay never starts.
    QTimer::singleShot(delay_, this, [this] { start(); });
}

void CompareStaggeredReveal::start() {
    started_ = true;
    animation_->start();
}

void CompareStaggeredReveal::place() {
    // The offset shrinks as progress grows. For a child 200 px tall it is 24 px at progress 0, 12
    // px at 0.5 and 0 px at 1.
    const int offset = int(child_->height() * 0.12 * (1 - progress_));
    // The height comes from heightForWidth at the wrapper's width, not from the wrapper's own
    // height.
    child_->setGeometry(0, offset, width(), heightForWidth(width()));
    // The fade effect exists only from construction until the animation finishes. Before the timer
    // fires it holds the card invisible at opacity 0.
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(child_->graphicsEffect()))
        fade->setOpacity(progress_);
}

QSize CompareStaggeredReveal::sizeHint() const {
    return child_->sizeHint();
}

QSize CompareStaggeredReveal::minimumSizeHint() const {
    return child_->minimumSizeHint();
}

int CompareStaggeredReveal::heightForWidth(int width) const {
    // If the child does not support height-for-width, the height of its size hint is used instead.
    return child_->hasHeightForWidth() ? child_->heightForWidth(width) : child_->sizeHint().height();
}

void CompareStaggeredReveal::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

CompareMetricTable::CompareMetricTable(const ComponentSpec &left, const ComponentSpec &right, bool animate,
                                       CompareRevealTimings timings, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    grid_ = new QGridLayout;
    grid_->setSpacing(10);
    column->addLayout(grid_);
    // Stops at the shorter metric list, so metrics at the end of the longer list get no card. With
    // 7 and 5 metrics, only 5 cards are made.
    for (int i = 0; i < left.metrics.size() && i < right.metrics.size(); ++i)
        cards_.append(new CompareStaggeredReveal(
            i, metricCard(left.category, left.metrics.at(i), right.metrics.at(i)), timings, animate, this));

    auto *note = new QWidget;
    auto *row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(iconLabel(QStringLiteral("palette"), 16, VynTheme::mutedText), 0, Qt::AlignTop);
    auto *text = plainText(QStringLiteral("Verde vence a métrica, vermelho fica abaixo e amarelo indica empate. Cinza "
                                          "significa comparação neutra: clock entre arquiteturas, barramento e PCIe "
                                          "não definem um vencedor sozinhos."),
                           11, 500, VynTheme::mutedText);
    text->setLineHeight(1.45);
    row->addWidget(text, 1);
    VynPanel::Options options;
    options.padding = QMargins(14, 12, 14, 12);
    options.color = VynTheme::color(VynTheme::barSurface);
    column->addWidget(new VynPanel(note, options));
    // The table starts with one column. The first resize at 760 px or wider queues a switch to
    // two.
    arrange(1);
}

void CompareMetricTable::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int wanted = event->size().width() >= twoColumnsFrom ? 2 : 1;
    // Deferred for the same reason as in the identity bar: the grid is not rebuilt during the
    // resize being handled.
    if (wanted != columns_)
        QMetaObject::invokeMethod(this, [this, wanted] { arrange(wanted); }, Qt::QueuedConnection);
}

void CompareMetricTable::arrange(int columns) {
    columns_ = columns;
    // Every card is removed from the grid before it is placed again, so no card ends up in two
    // cells. Card i goes to row i / columns and column i % columns. With 5 cards in 2 columns the
    // cells are (0,0), (0,1), (1,0), (1,1) and (2,0).
    for (CompareStaggeredReveal *card : std::as_const(cards_))
        grid_->removeWidget(card);
    for (int i = 0; i < cards_.size(); ++i)
        grid_->addWidget(cards_.at(i), i / columns, i % columns);
    // In single-column mode the second column gets stretch 0, so it takes no space.
    for (int c = 0; c < 2; ++c)
        grid_->setColumnStretch(c, c < columns ? 1 : 0);
}

} // namespace vyn
