/*
 * Builds the panel that explains how to read a comparison. The constructor runs one
 * BenchmarkComparison of left against right and derives its insight lines from it. It then stacks
 * a caption, the comparison's explanation text and a row of chips, one per insight, and wraps them
 * in a single panel on the bar surface. insightChip takes a single ink colour and tints the icon,
 * text, fill and border from it, so each chip stays in one hue.
 */
#include "features/compare/compare_explanation_panel.h"

#include "features/shared/page_parts.h"
#include "services/upgrades/component_comparison.h"
#include "widgets/vyn_kit.h"

#include <QBoxLayout>

namespace vyn {

namespace {

// An insight chip: icon and small heavy text in one colour, on that colour at 7 % with a 25 % border.
QWidget *insightChip(const QString &key, const QString &iconName, const QString &text, QRgb ink) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(iconLabel(iconName, 14, ink));
    auto *label = plainText(text, 11, 800, ink);
    label->setWordWrap(false);
    label->setObjectName(QStringLiteral("insight-text"));
    row->addWidget(label);
    VynPanel::Options options;
    options.padding = QMargins(10, 6, 10, 6);
    options.color = VynTheme::withOpacity(ink, 0.07);
    options.borderColor = VynTheme::withOpacity(ink, 0.25);
    auto *chip = new VynPanel(content, options);
    chip->setObjectName(key);
    // Keeps the ink on the widget as a QColor property, so a chip's colour can be read back from
    // the chip itself.
    chip->setProperty("ink", QColor::fromRgba(ink));
    return chip;
}

} // namespace

CompareExplanationPanel::CompareExplanationPanel(const ComponentSpec &left, const ComponentSpec &right,
                                                 QWidget *parent)
    : QWidget(parent) {
    const BenchmarkComparison comparison(left, right);
    const ComparisonInsights insights = comparisonInsights(comparison);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new VynLabel(QStringLiteral("COMO INTERPRETAR O RESULTADO")));
    auto *explanation = plainText(comparison.explanation(), 13, 500, VynTheme::secondaryText);
    explanation->setObjectName(QStringLiteral("compare-explanation"));
    explanation->setLineHeight(1.45);
    column->addWidget(explanation);

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(8, 8, chips);
    // The speed chip is always present. When the speed is tied it is muted, so it reads as a line
    // that does not separate the parts.
    flow->addWidget(insightChip(QStringLiteral("insight-speed"), QStringLiteral("speed_rounded"), insights.speed,
                                insights.speedTied ? VynTheme::mutedText : VynTheme::secondaryText));
    // The power chip appears only when the insights carry a power line. It is muted when both
    // powers are equal.
    if (insights.power)
        flow->addWidget(insightChip(QStringLiteral("insight-power"), QStringLiteral("bolt"), *insights.power,
                                    insights.powersEqual ? VynTheme::mutedText : VynTheme::secondaryText));
    // The price chip is always muted, whatever the prices are.
    flow->addWidget(insightChip(QStringLiteral("insight-price"), QStringLiteral("shopping_cart"), insights.price,
                                VynTheme::mutedText));
    column->addWidget(chips);

    VynPanel::Options options;
    options.color = VynTheme::color(VynTheme::barSurface);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VynPanel(content, options));
}

} // namespace vyn
