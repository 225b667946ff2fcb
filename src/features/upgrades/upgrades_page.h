#pragma once

#include "domain/compatibility_report.h"
#include "domain/store_offer.h"
#include "features/upgrades/upgrade_part_cards.h"
#include "features/upgrades/upgrade_view_parts.h"
#include "services/store/store_price_service.h"
#include "services/upgrades/upgrade_candidates.h"
#include "services/upgrades/upgrade_plan.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

namespace vyn {

class HardwareInventoryController;
class ScrollPage;

// What the upgrades screen reaches beyond itself; empty members take the process's own.
struct UpgradesPageSeams {
    HardwareInventoryController *inventory = nullptr;
    UpgradeStoreSearch search; // the six-store search; empty = the page's price service
    UpgradesTimings timings;
};

// Destination 2, "Upgrade inteligente": the detected parts as cards with their own budgets, the priority
// banner, the strategy, the automatic plan and the deal of the open part, searched in the six stores, rated for
// compatibility and explained. The rules live in services/upgrades; the page keeps the state, runs the searches
// and drops what arrives after the selection changed or the page is gone; while another destination is shown
// the page lives on and its searches end as usual. Each time the page is shown again the open part (or the top
// visible one) is searched again with its current budget, unless a search still runs. Opened with an inventory
// the page shows its intro and a placeholder first and builds the rest once that has been painted.
class UpgradesPage : public QWidget {
    Q_OBJECT

public:
    UpgradesPage(bool isActive, StorePriceService storePriceService, QWidget *parent = nullptr);
    UpgradesPage(bool isActive, UpgradesPageSeams seams, QWidget *parent = nullptr);

    // The shell tells the page whether it is the destination on show.
    void setActive(bool active);
    bool isActive() const { return active_; }

    // Opens a recommendation and searches its candidates; ignored without an inventory or while a search runs.
    void openRecommendation(const RecommendationRef &recommendation);
    // Builds the automatic plan of the visible parts; ignored without an inventory or while one is built.
    void buildPlan();

    // The recommendations in the current strategy order.
    QList<RecommendationRef> orderedRecommendations() const;
    RecommendationRef recommendationFor(const QString &category) const;

    const RecommendationRef &selected() const { return selected_; }
    bool isSearching() const { return searching_; }
    bool isPlanning() const { return planning_; }
    QString query() const { return query_; }
    QString message() const { return message_; }
    QString strategy() const { return strategy_; }
    const QList<StoreSearchResult> &offers() const { return offers_; }
    const QList<CandidateSearch> &searches() const { return searches_; }
    const QList<VerifiedPlanItem> &planItems() const { return planItems_; }
    std::optional<QString> planMessage() const { return planMessage_; }
    const QSet<QString> &hiddenCategories() const { return hidden_; }
    // The budget of the open part, 1,800 while none is open.
    double budget() const;
    double budgetFor(const UpgradeRecommendation &recommendation) const { return budgets_.budgetFor(recommendation); }

private:
    HardwareInventoryController &controller() const;
    void inventoryChanged();
    void searchUsingMarkedBudget();
    RecommendationRef firstVisible() const;
    void chooseStrategy(const QString &strategy);
    void hide(const QString &category);
    void setBudget(const QString &category, double value, bool commit);
    void adjustBudget(double value);
    void selectCandidate(int index);

    static QCoro::Task<void> runSearch(QPointer<UpgradesPage> page, int generation, RecommendationRef recommendation,
                                       UpgradeStoreSearch search, QList<UpgradeCandidate> candidates);
    static QCoro::Task<void> runPlan(QPointer<UpgradesPage> page, int generation, UpgradeStoreSearch search,
                                     QList<UpgradeRecommendation> ordered, QSet<QString> hidden,
                                     HardwareInventory inventory, QString strategy, UpgradeBudgets budgets);
    void finishSearch(int generation, const RecommendationRef &recommendation,
                      std::optional<QList<CandidateSearch>> searches);
    void finishPlan(int generation, std::optional<QList<VerifiedPlanItem>> found);

    void render();
    // The first body with an inventory: the intro and a placeholder, cheap enough for the first frame. The
    // placeholder's first paint asks for the whole page on the next turn of the event loop.
    QWidget *buildSkeleton();
    void fill();
    QWidget *buildBody();
    QWidget *buildDealArea();

    UpgradesPageSeams seams_;
    ScrollPage *page_;
    bool active_;

    // The controller's recommendations as objects of their own, replaced when the controller's list is.
    QList<UpgradeRecommendation> seenRecommendations_;
    QList<RecommendationRef> recommendations_;

    UpgradeBudgets budgets_;
    QString strategy_ = upgrade_strategy::value();
    RecommendationRef selected_;
    QString query_;
    QList<StoreSearchResult> offers_;
    QList<CandidateSearch> searches_;
    std::optional<CompatibilityReport> compatibility_;
    bool searching_ = false;
    QString message_;
    QSet<QString> hidden_;
    bool planVisible_ = false;
    bool planning_ = false;
    QList<VerifiedPlanItem> planItems_;
    std::optional<QString> planMessage_;

    // A search or plan whose generation is no longer current is dropped when it ends.
    int searchGeneration_ = 0;
    int planGeneration_ = 0;
    int busyGeneration_ = -1; // the search that holds `searching_`
    bool searchAgain_ = false; // the open part's budget changed while its search ran

    // The page shows its placeholder until it is filled; a search asked for meanwhile waits for the fill.
    bool filled_ = true;
    bool searchWhenFilled_ = false;

    // What the redraws keep of the shown panels.
    QSet<int> playedReveals_;
    QString dealKey_;
    bool explanationExpanded_ = false;
    bool safetyExpanded_ = false;
    UpgradePartsGrid *grid_ = nullptr;
};

} // namespace vyn
