/*
 * Builds the automatic-plan panel once, from the values passed in. It shows a section title with
 * the plan's gain caption and bar, then one of three bodies chosen by state. While loading, the
 * body is a busy bar and a fixed notice. With no items, it is the given message or the default
 * empty text. Otherwise it lists each verified item, an animated total against the budget and a
 * closing note. Each item's price button emits openRequested with that item's index, so the owner
 * can map the tap back to its list.
 */
#include "features/upgrades/upgrade_plan_panel.h"

#include "features/shared/page_parts.h"
#include "services/store/money_text.h"
#include "widgets/vyn_animated_number.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_section_title.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>

namespace vyn {

using namespace upgrades_ui;

namespace {

// One plan row: a cart icon, the offer name clamped to two lines over its detail line, and a text
// button showing the price. The item's offer is dereferenced without a check, so every item passed
// here needs one.
QWidget *planItem(const VerifiedPlanItem &item, const UpgradesTimings &timings, std::function<void()> onOpen) {
    auto *box = new QWidget;
    auto *line = row(box, 12);
    line->addWidget(iconLabel(QStringLiteral("shopping_cart"), 18, VynTheme::accent), 0, Qt::AlignTop);
    auto *texts = new QWidget;
    auto *textColumn = column(texts, 3);
    textColumn->addWidget(clampedText(item.offer->name, VynTheme::font(13, 800), VynTheme::color(VynTheme::text), 2));
    textColumn->addWidget(plainText(upgrade_plan_text::itemLine(item), 11, 500, VynTheme::mutedText));
    line->addWidget(texts, 1);
    auto *price = new QPushButton;
    VynTheme::setButtonKind(price, VynButtonKind::text);
    price->setCursor(Qt::PointingHandCursor);
    price->setObjectName(QStringLiteral("plan-item-") + item.recommendation.category);
    // The counter is never shown. The builder it calls with each current value writes that value
    // onto the button's text, so the button itself shows the animated price. Returning previous
    // keeps a single placeholder widget instead of making one per step.
    auto *counter = new VynAnimatedNumber(
        item.offer->price,
        [price](QWidget *previous, double current) -> QWidget * {
            price->setText(groupedMoneyText(current));
            return previous ? previous : new QWidget;
        },
        timings.cardPrice);
    counter->setVisible(false);
    // Parenting to the button ties the hidden counter's lifetime to it.
    counter->setParent(price);
    QObject::connect(price, &QPushButton::clicked, price, [onOpen = std::move(onOpen)] { onOpen(); });
    line->addWidget(price, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

UpgradePlanPanel::UpgradePlanPanel(int budget, const QList<VerifiedPlanItem> &items, bool loading,
                                   const std::optional<QString> &message, const UpgradesTimings &timings,
                                   QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("upgrade-plan"));
    const int gain = upgrade_plan_text::gain(items);
    auto *content = new QWidget;
    auto *layout = column(content, 12);

    auto *impact = new QWidget;
    impact->setFixedWidth(170);
    auto *impactColumn = column(impact, 6);
    VynText *caption = plainText(upgrade_plan_text::caption(loading, gain), 11, 700, VynTheme::secondaryText);
    caption->setAlignment(Qt::AlignRight);
    caption->setObjectName(QStringLiteral("plan-impact"));
    impactColumn->addWidget(caption);
    // A gain of 42 fills 0.42 of the bar, and FillBar clamps anything past 100 to a full bar.
    // While loading, a fixed 0.35 is drawn instead.
    impactColumn->addWidget(new FillBar(loading ? 0.35 : gain / 100.0, 4, VynTheme::accent, timings.gain));
    layout->addWidget(new VynSectionTitle(QStringLiteral("Plano automático"), QStringLiteral("O PC que cabe no orçamento"),
                                          impact));

    if (loading) {
        layout->addWidget(busyBar(4));
        layout->addWidget(plainText(QStringLiteral("Consultando ofertas exatas e estoque nas seis lojas..."), 12, 500,
                                    VynTheme::mutedText));
    } else if (items.isEmpty()) {
        // A message from the caller wins over the default empty text.
        layout->addWidget(plainText(message.value_or(upgrade_plan_text::emptyText()), 13, 600, VynTheme::warning));
    } else {
        // index is captured by value, so each row emits its own position, cast to int for the
        // signal.
        for (qsizetype index = 0; index < items.size(); ++index)
            layout->addWidget(planItem(items[index], timings,
                                       [this, index] { Q_EMIT openRequested(static_cast<int>(index)); }));
        layout->addWidget(dividerLine());
        // The builder creates the total label on its first call, when previous is null. Later
        // calls rewrite that same label with the current total measured against budget.
        auto *total = new VynAnimatedNumber(
            upgrade_plan_text::total(items),
            [budget](QWidget *previous, double current) -> QWidget * {
                auto *label = static_cast<VynText *>(previous);
                if (!label)
                    label = plainText({}, 14, 800, VynTheme::text);
                label->setText(upgrade_plan_text::totalLine(current, budget));
                return label;
            },
            timings.gain);
        total->setObjectName(QStringLiteral("plan-total"));
        layout->addWidget(total);
        layout->addWidget(plainText(QStringLiteral("Somente ofertas exatas, não esgotadas e lidas agora entram no plano. "
                                                   "O percentual continua sendo uma projeção de desempenho."),
                                    11, 400, VynTheme::mutedText));
    }

    VynPanel::Options options;
    options.borderColor = VynTheme::color(VynTheme::strongBorder);
    // column(this) gives the panel its zero-margin layout, and the bordered VynPanel wraps all the
    // content.
    column(this)->addWidget(new VynPanel(content, options));
}

} // namespace vyn
