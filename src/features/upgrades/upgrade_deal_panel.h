#pragma once

#include "domain/compatibility_report.h"
#include "domain/hardware_inventory.h"
#include "domain/store_offer.h"
#include "features/upgrades/upgrade_view_parts.h"
#include "services/upgrades/upgrade_candidates.h"

#include <QWidget>

#include <optional>

namespace vyn {

// What the deal panel is drawn from: the screen's state of the open recommendation.
struct UpgradeDealInputs {
    UpgradeRecommendation recommendation;
    QString query;
    int budget = 0; // whole reais
    QList<StoreSearchResult> offers; // already filtered for the budget
    bool loading = false;
    QString message;
    std::optional<CompatibilityReport> compatibility;
    QList<CandidateSearch> searches;
    bool explanationExpanded = false;
};

// The price verdict of a deal, worked out from its inputs.
struct UpgradeDealVerdict {
    StoreOfferPtr best;   // the best offer within the budget plus R$ 100
    StoreOfferPtr lowest; // the cheapest exact offer over the searched candidates
    bool highlight = false; // best exact offer at most the budget and the planned maximum
    bool within = false;    // best at most the budget
    bool above = false;     // best above the budget, at most R$ 100 over it
    bool blocked = false;   // the shown candidate does not fit the motherboard
};

// The compatibility badge of a deal: label, colour and icon; none without a report.
struct DealBadge {
    QString label;
    QRgb color = 0;
    QString icon;
};

// The open upgrade: its picture, priority, compatibility and price badges, the model and what it replaces, the
// folding explanation, the other searched candidates, then while loading a busy line, else the price summary
// and the store cards.
class UpgradeDealPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideFrom = 760;

    UpgradeDealPanel(const UpgradeDealInputs &inputs, const UpgradesTimings &timings, QWidget *parent = nullptr);

    static UpgradeDealVerdict verdict(const UpgradeDealInputs &inputs);
    static std::optional<DealBadge> compatibilityBadge(const UpgradeDealInputs &inputs);
    static std::optional<DealBadge> priceBadge(const UpgradeDealVerdict &verdict);
    // The caution without a report, else the details of its checks joined by a blank.
    static QString compatibilityText(const UpgradeDealInputs &inputs);
    // The label of a candidate option by its report: text and colour.
    static DealBadge optionLabel(const std::optional<CompatibilityReport> &report);

Q_SIGNALS:
    void candidateSelected(int index);
    void budgetAdjusted(double budget);
    void refreshRequested();
    void explanationToggled(bool expanded);
};

} // namespace vyn
