#pragma once

#include "data/component_catalog.h"
#include "domain/compatibility_report.h"
#include "domain/hardware_inventory.h"
#include "domain/store_offer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vyn {

class StorePriceService;

// The upgrades screen's rules that turn one upgrade recommendation into a priced product: the per-part
// budgets, the order of the recommendations, the platform-aware candidate products, the choice among their
// store searches by strategy and budget, and the sentence that explains it.

// The three strategies; any other text behaves as "Custo-benefício".
namespace upgrade_strategy {
inline QString economy() { return QStringLiteral("Econômico"); }
inline QString value() { return QStringLiteral("Custo-benefício"); }
inline QString performance() { return QStringLiteral("Desempenho"); }
} // namespace upgrade_strategy

// The budget of every part, stored per category so it outlives a new scan.
class UpgradeBudgets {
public:
    static constexpr double minimum = 300.0;
    static constexpr double maximum = 10000.0;
    // The budget of the deal while nothing is selected.
    static constexpr double unselected = 1800.0;

    // The stored budget of the category; without one (minPrice + maxPrice) / 2 clamped to 300..10,000.
    double budgetFor(const UpgradeRecommendation &recommendation) const;
    // Stores the value clamped to 300..10,000 under the recommendation's category.
    void set(const UpgradeRecommendation &recommendation, double value);
    // Stores the default when the category has no budget yet, so it stays fixed from the first search on.
    void fix(const UpgradeRecommendation &recommendation);
    bool contains(const QString &category) const { return budgets_.contains(category); }

    // The sum of the budgets of the recommendations whose category is not hidden.
    double planBudgetFor(const QList<UpgradeRecommendation> &recommendations,
                         const QSet<QString> &hiddenCategories) const;

private:
    QHash<QString, double> budgets_;
};

// A sorted copy: "Econômico" by minPrice ascending, "Desempenho" by maxPrice descending, any other strategy by
// priority, then minPrice ascending. Ties keep the incoming order.
QList<UpgradeRecommendation> orderedRecommendations(QList<UpgradeRecommendation> recommendations,
                                                    const QString &strategy);

// One product that may be bought for a recommendation.
struct UpgradeCandidate {
    QString query; // the store search text, also the model name shown
    int score = 1; // the benchmark score of its catalog part; without one 2 for a kit, else 1
    int tier = 0;  // its position in the recommendation's query list; later is stronger
    std::optional<CompatibilityReport> compatibility;

    // Its report is blocked overall; a candidate without a report is not.
    bool blocked() const;
};

// A candidate with the six store results of its query.
struct CandidateSearch {
    UpgradeCandidate candidate;
    QList<StoreSearchResult> results;

    // The best exact offer within the budget plus R$ 100 (in stock first, then the lowest price); null when
    // none.
    StoreOfferPtr bestForBudget(double budget) const;
    // The score (1 when not above 0) per real of the best offer; 0 without one.
    double valueScoreForBudget(double budget) const;
};

// The single query of a category without a query list: the graphics card by strategy and budget, the memory by
// generation and size, the power supply, else the title before its first " ou ".
QString upgradeQueryFor(const UpgradeRecommendation &recommendation, const HardwareInventory &inventory,
                        const QString &strategy, double budget);

// The catalog part a query names: an exact name, else the longest catalog name contained in the query, else
// the first part in catalog order whose name contains it. Plain lower-casing only, so "Kit upgrade Intel Core
// i5 12400F B660M" names nothing (the catalog writes "i5-12400F"). Null when none.
const ComponentSpec *upgradeCatalogPart(const QString &query);

// The candidates of a recommendation on this platform, in query order, each with its score and report. A
// processor query outside the catalog is dropped, and so is a processor or graphics card that is the PC's own
// part: it is never offered as its own upgrade. `budget` is the recommendation's budget.
QList<UpgradeCandidate> upgradeCandidates(const UpgradeRecommendation &recommendation,
                                          const HardwareInventory &inventory, const QString &strategy,
                                          double budget);

// The index of the chosen search: among those with a best offer within the budget, the ones not blocked (all
// of them when every one is), sorted by strategy (ties keep query order); the first search when none has a
// budget offer. Requires at least one search.
qsizetype chooseCandidate(const QList<CandidateSearch> &searches, const QString &strategy, double budget);

// The sentence that explains the chosen search.
QString reasonForChoice(qsizetype chosen, const QList<CandidateSearch> &searches, const QString &strategy,
                        double budget);

// The cheapest exact offer over all searches, counting only the candidates that are not blocked when any of
// them has one; the earlier search on a tie; null when nothing was found.
StoreOfferPtr lowestCandidateOffer(const QList<CandidateSearch> &searches);

// What the deal panel shows of a finished search.
struct UpgradeDeal {
    QString query;
    QList<StoreSearchResult> offers; // the shown candidate's results filtered for the budget
    std::optional<CompatibilityReport> compatibility;
    QList<CandidateSearch> searches;
    QString message;
};

// The deal of the strategy's choice among finished searches (at least one), at the budget of that moment.
UpgradeDeal chosenDeal(QList<CandidateSearch> searches, const QString &strategy, double budget);
// The deal of a candidate the user picked among the finished searches: no new search.
UpgradeDeal manualDeal(const CandidateSearch &search, QList<CandidateSearch> searches, double budget);

// The six-store search of one query: `StorePriceService::search` unless a test gives another.
using UpgradeStoreSearch = std::function<QCoro::Task<QList<StoreSearchResult>>(QString query)>;
// The search of the shell's price service.
UpgradeStoreSearch upgradeStoreSearch(StorePriceService service);

// Searches the candidates of one recommendation in the six stores, all at the same time. A constant value.
class UpgradeCandidateService {
public:
    explicit UpgradeCandidateService(UpgradeStoreSearch search);

    // One search per candidate, in candidate order, after all of them have ended. Fails with the failure of
    // the first search that failed (a single store's failure is a message on its result, not a failure).
    QCoro::Task<QList<CandidateSearch>> searchAll(QList<UpgradeCandidate> candidates) const;

    // "Comparando estoque, compatibilidade, desempenho e preço..."
    static QString searchingMessage();
    // The sentence of a recommendation without any candidate.
    static QString noCandidateMessage();
    // The sentence of a search that failed.
    static QString searchFailedMessage();

private:
    UpgradeStoreSearch search_;
};

} // namespace vyn
