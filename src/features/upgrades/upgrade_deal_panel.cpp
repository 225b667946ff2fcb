/*
 * Draws the panel for one open upgrade recommendation from a single UpgradeDealInputs value. The
 * static helpers turn those inputs into a price verdict and into badge and label values without
 * building widgets, and the constructor calls them once and lays out the results. Child widgets
 * report back through this panel: candidate options emit candidateSelected with their index, and
 * the explanation and price summary signals are forwarded unchanged. While loading, a busy line
 * replaces the price summary and the store grid, so their signals are not connected then.
 */
#include "features/upgrades/upgrade_deal_panel.h"

#include "features/shared/page_parts.h"
#include "features/upgrades/upgrade_explanation.h"
#include "features/upgrades/upgrade_price_summary.h"
#include "features/upgrades/upgrade_store_cards.h"
#include "services/store/budget_offer_service.h"
#include "widgets/component_preview.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>

#include <climits>

namespace vyn {

using namespace upgrades_ui;

namespace {

// An empty icon name gives a null QIcon, so the badge is drawn as text only.
QWidget *badge(const DealBadge &value) {
    return new VynStatusBadge(value.label, VynTheme::color(value.color),
                              value.icon.isEmpty() ? QIcon() : vynIcon(value.icon));
}

// Only high and medium return inside the switch; optional, and any value outside the enumerators,
// fall through to the shared OPCIONAL badge below.
QWidget *priorityBadge(UpgradePriority priority) {
    switch (priority) {
    case UpgradePriority::high:
        return badge({QStringLiteral("ALTA PRIORIDADE"), VynTheme::warning, {}});
    case UpgradePriority::medium:
        return badge({QStringLiteral("PRIORIDADE MÉDIA"), VynTheme::secondaryText, {}});
    case UpgradePriority::optional:
        break;
    }
    return badge({QStringLiteral("OPCIONAL"), VynTheme::mutedText, {}});
}

// One searched candidate to switch to: its query, its price within the budget (or the minimum read) and its
// compatibility label.
QWidget *candidateOption(const CandidateSearch &search, bool selected, int budget, const UpgradesTimings &timings,
                         std::function<void()> onTap) {
    // offer is the best result within the budget. cheap is the cheapest over all results, whatever
    // the budget, and is shown with a "Mínimo " prefix only when nothing fits the budget; with no
    // results at all the price reads as not read.
    const StoreOfferPtr offer = search.bestForBudget(budget);
    const StoreOfferPtr cheap = BudgetOfferService().cheapestOffer(search.results);
    const DealBadge label = UpgradeDealPanel::optionLabel(search.candidate.compatibility);
    auto *content = new QWidget;
    auto *layout = column(content, 6);
    layout->addWidget(clampedText(search.candidate.query, VynTheme::font(12, 800), VynTheme::color(VynTheme::text), 2));
    if (offer)
        layout->addWidget(moneyCounter(offer->price, timings.optionPrice, 15, 900, VynTheme::text));
    else if (cheap)
        layout->addWidget(moneyCounter(cheap->price, timings.optionPrice, 13, 800, VynTheme::mutedText,
                                       QStringLiteral("Mínimo ")));
    else
        layout->addWidget(plainText(QStringLiteral("Preço não lido"), 13, 700, VynTheme::mutedText));
    VynText *caption = plainText(label.label, 9.5, 800, label.color);
    layout->addWidget(caption);
    VynPanel::Options options;
    options.padding = QMargins(12, 12, 12, 12);
    options.color = VynTheme::color(selected ? VynTheme::activeSurface : VynTheme::barSurface);
    options.borderColor = selected ? VynTheme::color(VynTheme::strongBorder) : QColor();
    options.hoverable = true;
    options.onTap = std::move(onTap);
    auto *panel = new VynPanel(content, options);
    // The name is built from the query, so two searches with the same query give panels with the
    // same object name.
    panel->setObjectName(QStringLiteral("candidate-option-") + search.candidate.query);
    panel->setProperty("selected", selected);
    return panel;
}

} // namespace

// Each flag is derived from the single best offer. With budget 1000: a price of 900 sets within,
// and also highlight if the offer is not a variant and 900 is at most maxPrice; 1080 sets above,
// since 1080 ≤ 1100; 1150 sets none of the three. With no best offer, all three stay false.
UpgradeDealVerdict UpgradeDealPanel::verdict(const UpgradeDealInputs &inputs) {
    UpgradeDealVerdict verdict;
    const double budget = inputs.budget;
    verdict.best = BudgetOfferService().bestOffer(inputs.offers, budget);
    verdict.lowest = lowestCandidateOffer(inputs.searches);
    if (verdict.best) {
        const double price = verdict.best->price;
        verdict.highlight = !verdict.best->isVariant && price <= budget && price <= inputs.recommendation.maxPrice;
        verdict.within = price <= budget;
        verdict.above = price > budget && price <= budget + 100;
    }
    // blocked depends only on the compatibility report, not on whether any offer was found.
    verdict.blocked = inputs.compatibility && inputs.compatibility->overall() == CompatibilityLevel::blocked;
    return verdict;
}

// The checks run in order. A blocked report wins over everything else. Next, a motherboard
// recommendation always gets the paired-platform warning, even when its report is compatible. A
// compatible report on any other category gets the success badge, and any remaining level falls to
// the socket warning.
std::optional<DealBadge> UpgradeDealPanel::compatibilityBadge(const UpgradeDealInputs &inputs) {
    if (!inputs.compatibility)
        return std::nullopt;
    const CompatibilityLevel level = inputs.compatibility->overall();
    if (level == CompatibilityLevel::blocked)
        return DealBadge{QStringLiteral("NÃO COMPATÍVEL COM SUA PLACA-MÃE"), VynTheme::error, QStringLiteral("cancel")};
    if (inputs.recommendation.category == QStringLiteral("Placa-mãe"))
        return DealBadge{QStringLiteral("PLATAFORMA PAREADA · CONFIRME BIOS/RAM"), VynTheme::warning,
                         QStringLiteral("rule")};
    if (level == CompatibilityLevel::compatible)
        return DealBadge{QStringLiteral("COMPATÍVEL COM A PLACA-MÃE"), VynTheme::success, QStringLiteral("check_circle")};
    return DealBadge{QStringLiteral("SOCKET OK · CONFIRME BIOS"), VynTheme::warning, QStringLiteral("rule")};
}

// highlight is checked first because it implies within; without that order a highlighted deal
// would only show the in-budget badge.
std::optional<DealBadge> UpgradeDealPanel::priceBadge(const UpgradeDealVerdict &verdict) {
    if (verdict.highlight)
        return DealBadge{QStringLiteral("OFERTA INTERESSANTE"), VynTheme::secondaryText, QStringLiteral("trending_down")};
    if (verdict.within)
        return DealBadge{QStringLiteral("DENTRO DO ORÇAMENTO"), VynTheme::secondaryText, {}};
    if (verdict.above)
        return DealBadge{QStringLiteral("ATÉ R$ 100 ACIMA"), VynTheme::warning, {}};
    return std::nullopt;
}

// Checks with no entries give an empty string, not the caution text.
QString UpgradeDealPanel::compatibilityText(const UpgradeDealInputs &inputs) {
    if (!inputs.compatibility)
        return inputs.recommendation.caution;
    QStringList details;
    for (const CompatibilityCheck &check : inputs.compatibility->checks)
        details.append(check.detail);
    return details.join(QLatin1Char(' '));
}

// An absent report leaves level as nullopt, and comparing nullopt with an enumerator is false. So
// no report, like any level other than the three tested, ends at the last label.
DealBadge UpgradeDealPanel::optionLabel(const std::optional<CompatibilityReport> &report) {
    const std::optional<CompatibilityLevel> level = report ? std::optional(report->overall()) : std::nullopt;
    if (level == CompatibilityLevel::blocked)
        return {QStringLiteral("NÃO COMPATÍVEL"), VynTheme::error, {}};
    if (level == CompatibilityLevel::compatible)
        return {QStringLiteral("COMPATÍVEL"), VynTheme::success, {}};
    if (level == CompatibilityLevel::warning)
        return {QStringLiteral("CONFIRME BIOS/RAM"), VynTheme::warning, {}};
    return {QStringLiteral("VERIFIQUE A PLATAFORMA"), VynTheme::mutedText, {}};
}

UpgradeDealPanel::UpgradeDealPanel(const UpgradeDealInputs &inputs, const UpgradesTimings &timings, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("upgrade-deal"));
    // The verdict is worked out once and reused for the picture, the price badge and the price
    // summary, so all three agree on the same best offer.
    const UpgradeDealVerdict values = verdict(inputs);
    const UpgradeRecommendation &recommendation = inputs.recommendation;

    auto *content = new QWidget;
    auto *layout = column(content, 14);

    auto *picture = new QWidget;
    picture->setFixedWidth(210);
    // The picture uses the best offer's image when there is one; otherwise no URL is passed.
    column(picture)->addWidget(new ComponentPreview(recommendation.category, inputs.query, 92,
                                                    VynTheme::color(VynTheme::strongBorder),
                                                    values.best ? values.best->imageUrl : std::nullopt));
    auto *texts = new QWidget;
    auto *textColumn = column(texts, 8);
    auto *badges = new QWidget;
    auto *flow = new FlowLayout(7, 7, badges);
    flow->addWidget(priorityBadge(recommendation.priority));
    if (const auto compatibility = compatibilityBadge(inputs))
        flow->addWidget(badge(*compatibility));
    if (const auto price = priceBadge(values))
        flow->addWidget(badge(*price));
    badges->setObjectName(QStringLiteral("deal-badges"));
    textColumn->addWidget(badges);
    textColumn->addWidget(plainText(inputs.query, 24, 900, VynTheme::text));
    textColumn->addWidget(plainText(recommendation.current + QStringLiteral("  →  ") + inputs.query, 12, 700,
                                    VynTheme::secondaryText));
    auto *explanation = new UpgradeExplanation(recommendation, inputs.message, compatibilityText(inputs),
                                               inputs.explanationExpanded, timings);
    connect(explanation, &UpgradeExplanation::toggled, this, &UpgradeDealPanel::explanationToggled);
    textColumn->addWidget(explanation);
    auto *upper = new ResponsiveRow(picture, 0, texts, 1, sideBySideFrom, 18);
    // The callback ignores its flag and sets the fixed horizontal policy on every arrangement, in
    // both layouts.
    upper->setOnArrange([picture](bool) { picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred); });
    layout->addWidget(upper);

    // The options grid appears only with at least two searches, since a single search is the
    // candidate already on show.
    if (inputs.searches.size() > 1) {
        layout->addWidget(new VynLabel(QStringLiteral("OUTRAS OPÇÕES PESQUISADAS")));
        QList<QWidget *> options;
        for (qsizetype index = 0; index < inputs.searches.size(); ++index) {
            const CandidateSearch &search = inputs.searches[index];
            // An option is selected when its query equals the shown query. The index is captured
            // by value and narrowed to int for the signal.
            options.append(candidateOption(search, search.candidate.query == inputs.query, inputs.budget, timings,
                                           [this, index] { Q_EMIT candidateSelected(static_cast<int>(index)); }));
        }
        // The grid is given the range from sideBySideFrom up to INT_MAX.
        layout->addWidget(new VynCardGrid(options, {sideBySideFrom, INT_MAX}, 8, VynCardGridHeight::row));
    }
    layout->addWidget(dividerLine());

    // While loading, no price summary or store grid is built, so budgetAdjusted and
    // refreshRequested cannot be emitted until the panel is rebuilt without loading.
    if (inputs.loading) {
        layout->addWidget(busyBar(4));
        VynText *line = plainText(QStringLiteral("Buscando preços em seis lojas e validando os anúncios..."), 12, 500,
                                  VynTheme::mutedText);
        line->setAlignment(Qt::AlignHCenter);
        layout->addWidget(line);
    } else {
        // The initialiser is positional, so these values must follow the member order of
        // PriceSummaryInputs.
        PriceSummaryInputs summary{values.best,
                                   inputs.budget,
                                   recommendation.minPrice,
                                   recommendation.maxPrice,
                                   values.highlight,
                                   values.blocked,
                                   values.lowest};
        auto *priceSummary = new UpgradePriceSummary(summary, timings);
        // These connections relay signal to signal, so the panel's owner hears the summary's
        // requests without knowing the summary exists.
        connect(priceSummary, &UpgradePriceSummary::budgetAdjusted, this, &UpgradeDealPanel::budgetAdjusted);
        connect(priceSummary, &UpgradePriceSummary::refreshRequested, this, &UpgradeDealPanel::refreshRequested);
        layout->addWidget(priceSummary);
        // The store cards get the same best offer as the summary, drawn from the budget-filtered
        // offers.
        layout->addWidget(upgradeStoreGrid(inputs.offers, values.best, timings));
    }

    VynPanel::Options options;
    // Only the border is set here; the other panel options keep their defaults.
    options.borderColor = VynTheme::color(VynTheme::strongBorder);
    column(this)->addWidget(new VynPanel(content, options));
}

} // namespace vyn
