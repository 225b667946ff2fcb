/*
 * Builds the bar that names sides A and B. One comparison decides which side, if any, gets the
 * winner look. The two chips go into a ChipPair, which switches between a row and a stack as its
 * width changes. A colour legend sits below them, and everything is wrapped in one bar-surface
 * panel. ChipPair keeps its current orientation in wide_ and reuses the same four child widgets
 * for both arrangements.
 */
#include "features/compare/compare_identity_bar.h"

#include "features/shared/page_parts.h"
#include "services/upgrades/component_comparison.h"
#include "widgets/vyn_kit.h"

#include <QBoxLayout>
#include <QLabel>

namespace vyn {

namespace {

// Both sides use the same accent, so A and B are told apart by their letter, not by colour.
constexpr QRgb sideAccent = VynTheme::secondaryText;

// The winner's chip gets the active surface, the strong border and a trophy named
// "identity-trophy". The other chip gets the plain panel fill and a 35 % accent border. Each chip
// is named "identity-chip-" plus its side letter, for example "identity-chip-A".
QWidget *identityChip(const QString &side, const QString &name, bool isWinner) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *letter = plainText(side, 11, 900, sideAccent);
    letter->setAlignment(Qt::AlignCenter);
    letter->setWordWrap(false);
    VynPanel::Options box;
    box.padding = QMargins(0, 0, 0, 0);
    box.color = VynTheme::withOpacity(sideAccent, 0.13);
    box.borderColor = VynTheme::withOpacity(sideAccent, 0.45);
    auto *letterBox = new VynPanel(letter, box);
    letterBox->setFixedSize(26, 26);
    row->addWidget(letterBox);
    auto *title = plainText(name, 13, 800, VynTheme::text);
    title->setElided(true);
    row->addWidget(title, 1);
    if (isWinner) {
        auto *trophy = iconLabel(QStringLiteral("trophy"), 16, sideAccent);
        trophy->setObjectName(QStringLiteral("identity-trophy"));
        row->addWidget(trophy);
    }
    VynPanel::Options options;
    options.padding = QMargins(12, 10, 12, 10);
    options.color = VynTheme::color(isWinner ? VynTheme::activeSurface : VynTheme::panel);
    options.borderColor = isWinner ? VynTheme::color(VynTheme::strongBorder) : VynTheme::withOpacity(sideAccent, 0.35);
    auto *chip = new VynPanel(content, options);
    chip->setObjectName(QStringLiteral("identity-chip-") + side);
    return chip;
}

QWidget *colorKey(QRgb ink, const QString &label) {
    auto *key = new QWidget;
    auto *row = new QHBoxLayout(key);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *dot = new QWidget;
    dot->setFixedSize(8, 8);
    // An 8 px square with a 4 px radius renders as a circle. The colour is written in
    // QColor::name()'s default #rrggbb form, so any alpha in the ink is dropped.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(QColor::fromRgba(ink).name()));
    row->addWidget(dot);
    auto *text = plainText(label, 10, 900, ink);
    text->setWordWrap(false);
    row->addWidget(text);
    return key;
}

// The two chips in a row with "VS" from 500 px on, else stacked around vertical arrows.
class ChipPair : public QWidget {
public:
    // All four widgets are added once. arrange only flips the direction and toggles which
    // separator is visible, so nothing is re-parented. The pair starts wide whatever its real
    // width is, and the first resize corrects that.
    ChipPair(QWidget *a, QWidget *b) {
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(10);
        auto *versus = plainText(QStringLiteral("VS"), 11, 900, VynTheme::mutedText);
        versus->setWordWrap(false);
        versus_ = versus;
        arrows_ = iconLabel(QStringLiteral("swap_vert"), 16, VynTheme::mutedText);
        layout_->addWidget(a, 1);
        layout_->addWidget(versus_, 0, Qt::AlignCenter);
        layout_->addWidget(arrows_, 0, Qt::AlignCenter);
        layout_->addWidget(b, 1);
        arrange(true);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        const bool wide = width() >= CompareIdentityBar::sideBySideFrom;
        // The change is deferred to the event loop, so the layout is not rearranged while this
        // resize is still being handled. Each queued call carries the width class of its own
        // resize, so the last one queued decides the final arrangement.
        if (wide != wide_)
            QMetaObject::invokeMethod(this, [this, wide] { arrange(wide); }, Qt::QueuedConnection);
    }

private:
    void arrange(bool wide) {
        wide_ = wide;
        layout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        versus_->setVisible(wide);
        arrows_->setVisible(!wide);
    }

    QBoxLayout *layout_;
    QWidget *versus_;
    QWidget *arrows_;
    bool wide_ = true;
};

} // namespace

CompareIdentityBar::CompareIdentityBar(const ComponentSpec &left, const ComponentSpec &right, QWidget *parent)
    : QWidget(parent) {
    const BenchmarkComparison comparison(left, right);
    const bool tied = comparison.tied();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Both chips are blocked on a tie. A wins with >= and B only with a strict >, so at most one
    // chip ever shows a trophy. With scores 1200 against 1000 and no tie, only A's chip is marked.
    column->addWidget(new ChipPair(
        identityChip(QStringLiteral("A"), left.name, !tied && left.benchmarkScore >= right.benchmarkScore),
        identityChip(QStringLiteral("B"), right.name, !tied && right.benchmarkScore > left.benchmarkScore)));
    auto *legend = new QWidget;
    auto *flow = new FlowLayout(14, 6, legend);
    // The legend uses the same inks that lookOf in the metric table gives to the winner, loser and
    // tie states.
    flow->addWidget(colorKey(VynTheme::text, QStringLiteral("Melhor")));
    flow->addWidget(colorKey(VynTheme::mutedText, QStringLiteral("Abaixo")));
    flow->addWidget(colorKey(VynTheme::strongBorder, QStringLiteral("Igual")));
    flow->addWidget(colorKey(VynTheme::mutedText, QStringLiteral("INFORMATIVO")));
    column->addWidget(legend);

    VynPanel::Options options;
    options.padding = QMargins(14, 14, 14, 14);
    options.color = VynTheme::color(VynTheme::barSurface);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
}

} // namespace vyn
