/*
 * Shows a scanned PC's parts with a budget for each, searches stores for the part that is opened
 * and can build a whole upgrade plan. Scan changes come in through inventoryChanged; actions such
 * as opening a part, changing a budget or choosing a strategy update the member state and call
 * render, which rebuilds the whole body through buildBody and buildDealArea. Store searches and
 * plans run as coroutines, runSearch and runPlan, that report back to finishSearch and finishPlan,
 * where generation counters drop results that are out of date. When an inventory already exists at
 * construction, a skeleton is shown first and the real body is built by fill once that skeleton
 * has been painted.
 */
#include "features/upgrades/upgrades_page.h"

#include "controllers/hardware_inventory_controller.h"
#include "features/shared/page_parts.h"
#include "features/upgrades/upgrade_budget_panel.h"
#include "features/upgrades/upgrade_deal_panel.h"
#include "features/upgrades/upgrade_hints.h"
#include "features/upgrades/upgrade_plan_panel.h"
#include "features/upgrades/upgrade_priority_banner.h"
#include "features/upgrades/upgrade_safety_panel.h"
#include "services/store/budget_offer_service.h"
#include "widgets/vyn_page_intro.h"
#include "widgets/vyn_section_title.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace vyn {

using namespace upgrades_ui;

namespace {

constexpr int pageMargin = 22;
constexpr int pageWidth = 1280;

// Copies each shared recommendation into a plain value list, in the same order; each reference is
// dereferenced, so none may be null (the ones held in recommendations_ come from make_shared).
QList<UpgradeRecommendation> valuesOf(const QList<RecommendationRef> &recommendations) {
    QList<UpgradeRecommendation> values;
    values.reserve(recommendations.size());
    for (const RecommendationRef &recommendation : recommendations)
        values.append(*recommendation);
    return values;
}

} // namespace

// Delegates to the seams constructor with a search built from the given price service and the
// other seam fields left empty or default.
UpgradesPage::UpgradesPage(bool isActive, StorePriceService storePriceService, QWidget *parent)
    : UpgradesPage(isActive, UpgradesPageSeams{nullptr, upgradeStoreSearch(std::move(storePriceService)), {}}, parent) {}

UpgradesPage::UpgradesPage(bool isActive, UpgradesPageSeams seams, QWidget *parent)
    : QWidget(parent)
    , seams_(std::move(seams))
    , page_(new ScrollPage(pageMargin, pageWidth))
    , active_(isActive) {
    setObjectName(QStringLiteral("upgrades-page"));
    // A seams value without a search still gets one, backed by a default StorePriceService.
    if (!seams_.search)
        seams_.search = upgradeStoreSearch(StorePriceService());
    column(this)->addWidget(page_);
    connect(&controller(), &HardwareInventoryController::changed, this, &UpgradesPage::inventoryChanged);
    // The parts, budgets and deal of a scanned PC make a large page: the first frame shows the placeholder.
    if (controller().inventory()) {
        // With filled_ false, the inventoryChanged call below only copies the recommendations; the
        // body is built by fill() after the skeleton's first paint.
        filled_ = false;
        page_->setBody(buildSkeleton());
    }
    inventoryChanged();
}

HardwareInventoryController &UpgradesPage::controller() const {
    // The controller given in the seams when there is one, otherwise the shared instance.
    return seams_.inventory ? *seams_.inventory : HardwareInventoryController::instance();
}

void UpgradesPage::inventoryChanged() {
    const QList<UpgradeRecommendation> &now = controller().recommendations();
    // A new scan hands over a new list: its recommendations are new objects, even with the same texts.
    if (now.constData() != seenRecommendations_.constData() || now.size() != seenRecommendations_.size()) {
        seenRecommendations_ = now;
        recommendations_.clear();
        for (const UpgradeRecommendation &recommendation : now)
            recommendations_.append(std::make_shared<const UpgradeRecommendation>(recommendation));
    }
    // Before the first fill, only the recommendation copies are updated.
    if (filled_)
        render();
}

QList<RecommendationRef> UpgradesPage::orderedRecommendations() const {
    // Sorts plain values, then maps each sorted value back to the first remaining reference equal
    // to it. Erasing the match means two equal recommendations map to two distinct references; for
    // example, refs A, B, C sorted as C, A, B give back the refs C, A, B.
    const QList<UpgradeRecommendation> ordered = vyn::orderedRecommendations(valuesOf(recommendations_), strategy_);
    // Back to the objects: equal values are interchangeable, and the order keeps ties in place.
    QList<RecommendationRef> left = recommendations_;
    QList<RecommendationRef> result;
    for (const UpgradeRecommendation &value : ordered) {
        const auto match = std::find_if(left.begin(), left.end(), [&](const RecommendationRef &r) { return *r == value; });
        result.append(*match);
        left.erase(match);
    }
    return result;
}

// Searches in sorted order, hidden categories included; nullptr when no recommendation has that
// category.
RecommendationRef UpgradesPage::recommendationFor(const QString &category) const {
    for (const RecommendationRef &recommendation : orderedRecommendations())
        if (recommendation->category == category)
            return recommendation;
    return nullptr;
}

// The first recommendation in sorted order whose category is not hidden; nullptr when there are
// none or all are hidden.
RecommendationRef UpgradesPage::firstVisible() const {
    for (const RecommendationRef &recommendation : orderedRecommendations())
        if (!hidden_.contains(recommendation->category))
            return recommendation;
    return nullptr;
}

double UpgradesPage::budget() const {
    // With nothing open, the budget is UpgradeBudgets::unselected.
    return selected_ ? budgets_.budgetFor(*selected_) : UpgradeBudgets::unselected;
}

void UpgradesPage::setActive(bool active) {
    // The page lives on behind the other destinations: a search or plan still running when it is left ends
    // and is shown as usual, and coming back while it runs starts no second one.
    const bool returning = active && !active_;
    active_ = active;
    // Still on the placeholder: fill() runs the search once the page is built.
    if (returning && !filled_) {
        searchWhenFilled_ = true;
        return;
    }
    if (returning) {
        render();
        // Deferred to the next turn of the event loop; searchUsingMarkedBudget then does nothing
        // if a search is still running.
        QTimer::singleShot(0, this, &UpgradesPage::searchUsingMarkedBudget);
    }
}

void UpgradesPage::searchUsingMarkedBudget() {
    if (searching_)
        return;
    // The open part comes first; otherwise the top visible part is used.
    const RecommendationRef recommendation = selected_ ? selected_ : firstVisible();
    if (controller().inventory() && recommendation)
        openRecommendation(recommendation);
}

void UpgradesPage::openRecommendation(const RecommendationRef &recommendation) {
    const std::optional<HardwareInventory> &inventory = controller().inventory();
    // Ignored while a search runs; setBudget relies on finishSearch to reopen the part in that
    // case.
    if (!recommendation || !inventory || searching_)
        return;
    budgets_.fix(*recommendation);
    const QList<UpgradeCandidate> candidates =
        upgradeCandidates(*recommendation, *inventory, strategy_, budgets_.budgetFor(*recommendation));
    selected_ = recommendation;
    offers_.clear();
    searches_.clear();
    // No candidates within the budget: a message is shown and no store search starts.
    if (candidates.isEmpty()) {
        query_ = recommendation->title;
        searching_ = false;
        compatibility_.reset();
        message_ = UpgradeCandidateService::noCandidateMessage();
        render();
        return;
    }
    // While searching, the area shows the first candidate's query.
    query_ = candidates.first().query;
    searching_ = true;
    message_ = UpgradeCandidateService::searchingMessage();
    render();
    // busyGeneration_ marks which search owns searching_, and searchGeneration_ marks the newest
    // request.
    busyGeneration_ = ++searchGeneration_;
    // Started without awaiting; the coroutine keeps its own copies of the arguments, and the
    // QPointer lets it find out whether the page still exists when it ends.
    runSearch(QPointer<UpgradesPage>(this), busyGeneration_, recommendation, seams_.search, candidates);
}

QCoro::Task<void> UpgradesPage::runSearch(QPointer<UpgradesPage> page, int generation,
                                          RecommendationRef recommendation, UpgradeStoreSearch search,
                                          QList<UpgradeCandidate> candidates) {
    // Stays empty when searchAll throws, and finishSearch then treats it as a failed search.
    std::optional<QList<CandidateSearch>> searches;
    try {
        const UpgradeCandidateService service(std::move(search));
        searches = co_await service.searchAll(std::move(candidates));
    } catch (...) {
        // Shown as the connection sentence.
    }
    // The page may have been destroyed while the coroutine was suspended.
    if (page)
        page->finishSearch(generation, recommendation, std::move(searches));
}

void UpgradesPage::finishSearch(int generation, const RecommendationRef &recommendation,
                                std::optional<QList<CandidateSearch>> searches) {
    // Only the search that holds the busy flag releases it.
    if (generation != busyGeneration_)
        return;
    busyGeneration_ = -1;
    // For example, if search 3 is running and a budget commit raises searchGeneration_ to 4,
    // result 3 still releases the busy flag here but is not shown, and the open part is searched
    // again.
    if (generation != searchGeneration_ || recommendation != selected_) {
        // Dropped: another part was opened or the open part's budget changed meanwhile.
        searching_ = false;
        // A new search runs only if one was requested, a part is still open and the page is on
        // show.
        const bool again = searchAgain_ && selected_ && active_;
        searchAgain_ = false;
        render();
        if (again)
            openRecommendation(selected_);
        return;
    }
    searching_ = false;
    if (!searches) {
        message_ = UpgradeCandidateService::searchFailedMessage();
        render();
        return;
    }
    // The deal is picked with the strategy and budget as they are when the search ends.
    UpgradeDeal deal = chosenDeal(std::move(*searches), strategy_, budget());
    query_ = deal.query;
    offers_ = std::move(deal.offers);
    compatibility_ = std::move(deal.compatibility);
    searches_ = std::move(deal.searches);
    message_ = std::move(deal.message);
    render();
}

void UpgradesPage::selectCandidate(int index) {
    // Out-of-range indices are ignored. The candidate list is kept, so other candidates can still
    // be chosen.
    if (index < 0 || index >= searches_.size())
        return;
    UpgradeDeal deal = manualDeal(searches_[index], searches_, budget());
    query_ = deal.query;
    offers_ = std::move(deal.offers);
    compatibility_ = std::move(deal.compatibility);
    message_ = std::move(deal.message);
    render();
}

void UpgradesPage::chooseStrategy(const QString &strategy) {
    // The whole page is redrawn first for the new strategy, then the open part is searched again
    // under it.
    strategy_ = strategy;
    render();
    if (selected_)
        openRecommendation(selected_);
}

void UpgradesPage::hide(const QString &category) {
    hidden_.insert(category);
    // Hiding the open part closes it and drops its offers and candidate searches.
    if (selected_ && selected_->category == category) {
        selected_.reset();
        offers_.clear();
        searches_.clear();
    }
    render();
}

void UpgradesPage::setBudget(const QString &category, double value, bool commit) {
    const RecommendationRef recommendation = recommendationFor(category);
    // Unknown categories are ignored.
    if (!recommendation)
        return;
    budgets_.set(*recommendation, value);
    // grid_ is null when no body with a grid is shown, and then nothing follows the slider.
    if (!commit) {
        // While the slider moves only its card follows; the rest redraws when it is released.
        if (grid_)
            if (UpgradePartCard *card = grid_->card(category))
                card->setBudget(budgets_.budgetFor(*recommendation));
        return;
    }
    // A running search for this part is now out of date: the generation bump makes finishSearch
    // drop its result, and searchAgain_ asks it to search again. The openRecommendation call below
    // returns at once in that case.
    if (searching_ && recommendation == selected_) {
        ++searchGeneration_;
        searchAgain_ = true;
    }
    render();
    openRecommendation(recommendation);
}

void UpgradesPage::adjustBudget(double value) {
    if (!selected_)
        return;
    // Values outside UpgradeBudgets::minimum..maximum are clamped before being stored.
    budgets_.set(*selected_, std::clamp(value, UpgradeBudgets::minimum, UpgradeBudgets::maximum));
    render();
    openRecommendation(selected_);
}

void UpgradesPage::buildPlan() {
    const std::optional<HardwareInventory> &inventory = controller().inventory();
    // Ignored without an inventory or while a plan is being built.
    if (!inventory || planning_)
        return;
    planVisible_ = true;
    planning_ = true;
    planItems_.clear();
    planMessage_.reset();
    render();
    // The sorted recommendations, hidden set, inventory, strategy and budgets are passed by value,
    // so the plan works from the state at the moment the request was made.
    runPlan(QPointer<UpgradesPage>(this), ++planGeneration_, seams_.search, valuesOf(orderedRecommendations()), hidden_,
            *inventory, strategy_, budgets_);
}

QCoro::Task<void> UpgradesPage::runPlan(QPointer<UpgradesPage> page, int generation, UpgradeStoreSearch search,
                                        QList<UpgradeRecommendation> ordered, QSet<QString> hidden,
                                        HardwareInventory inventory, QString strategy, UpgradeBudgets budgets) {
    std::optional<QList<VerifiedPlanItem>> found;
    try {
        const UpgradePlanService service(std::move(search));
        found = co_await service.verifiedOffers(std::move(ordered), std::move(hidden), std::move(inventory),
                                                std::move(strategy), std::move(budgets));
    } catch (...) {
        // Shown as the stores' sentence.
    }
    if (page)
        page->finishPlan(generation, std::move(found));
}

void UpgradesPage::finishPlan(int generation, std::optional<QList<VerifiedPlanItem>> found) {
    // Results of any older plan request are ignored.
    if (generation != planGeneration_)
        return;
    if (found) {
        // The summed budget as it stands now that the searches have ended.
        UpgradePlan plan = UpgradePlanService::planWithin(
            *found, budgets_.planBudgetFor(valuesOf(orderedRecommendations()), hidden_));
        planItems_ = std::move(plan.items);
        planMessage_ = std::move(plan.message);
    } else {
        planItems_.clear();
        planMessage_ = UpgradePlanService::storesFailedMessage();
    }
    planning_ = false;
    render();
}

void UpgradesPage::render() {
    filled_ = true;
    // Cleared before the rebuild so that setBudget never reaches a card of the body that is being
    // replaced; buildBody sets it again only when it builds a grid.
    grid_ = nullptr;
    page_->setBody(buildBody());
}

namespace {

// Says once, on the next turn of the event loop, that it has been painted.
class FirstPaint : public QWidget {
public:
    explicit FirstPaint(std::function<void()> painted)
        : painted_(std::move(painted)) {
        // A height of one pixel gives the widget an area to paint, so paintEvent fires.
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!painted_)
            return;
        // std::exchange empties painted_, so only the first paint counts. The callback runs a turn
        // later, outside the paint event, which lets fill() replace the body being painted.
        QTimer::singleShot(0, parentWidget() ? parentWidget() : this, std::exchange(painted_, nullptr));
    }

private:
    std::function<void()> painted_;
};

} // namespace

// Same intro as the filled page, over a panel with a busy bar whose FirstPaint starts the real
// build.
QWidget *UpgradesPage::buildSkeleton() {
    auto *body = new QWidget;
    auto *layout = column(body, 0);
    layout->addWidget(new VynPageIntro(
        QStringLiteral("Upgrade inteligente"), QStringLiteral("Suas peças. O próximo passo. O melhor preço."),
        QStringLiteral("Escolha uma peça detectada. O app explica o ganho, confere os cuidados e pesquisa a opção "
                       "sugerida em seis lojas.")));
    addGap(layout, 18);
    auto *content = new QWidget;
    auto *inner = column(content, 10);
    inner->addWidget(plainText(QStringLiteral("Preparando as peças detectadas..."), 13, 600, VynTheme::mutedText));
    inner->addWidget(busyBar(4));
    inner->addWidget(new FirstPaint([page = QPointer<UpgradesPage>(this)] {
        if (page)
            page->fill();
    }));
    auto *placeholder = new VynPanel(content, VynPanel::Options{});
    placeholder->setObjectName(QStringLiteral("upgrades-skeleton"));
    layout->addWidget(placeholder);
    layout->addStretch(1);
    return body;
}

void UpgradesPage::fill() {
    // Does nothing if the page was already rendered, for example by a search started in the
    // meantime.
    if (filled_)
        return;
    // A return to the page asked for while it showed its placeholder searches now; its first state is drawn
    // by the search itself, so the page is built once.
    if (std::exchange(searchWhenFilled_, false)) {
        searchUsingMarkedBudget();
        // openRecommendation renders the page itself; render is only needed when no search
        // started, for example when no part is visible or a search is already running.
        if (filled_)
            return;
    }
    render();
}

QWidget *UpgradesPage::buildBody() {
    const HardwareInventoryController &inventoryController = controller();
    const bool scanning = inventoryController.state() == HardwareScanState::scanning;
    const std::optional<HardwareInventory> &inventory = inventoryController.inventory();

    // An entrance plays once, the first time the page is on show with it.
    const auto played = [this](int index) {
        if (!active_)
            return true;
        const bool seen = playedReveals_.contains(index);
        playedReveals_.insert(index);
        return seen;
    };
    const auto reveal = [&](QWidget *child, int index) {
        RevealOptions options;
        options.duration = seams_.timings.reveal;
        // With the default 55 ms stagger, the banner (index 0) starts at once and the budget panel
        // (index 1) 55 ms later.
        options.delay = seams_.timings.revealStagger * index;
        options.played = played(index);
        return new Reveal(child, options);
    };

    auto *body = new QWidget;
    auto *layout = column(body, 0);

    QPushButton *scan = nullptr;
    // The scan button is disabled while a scan runs; otherwise its label depends on whether an
    // inventory already exists.
    if (scanning) {
        scan = iconButton(QStringLiteral("ANALISANDO..."), QStringLiteral("hourglass"), VynButtonKind::outlined, 16,
                          VynTheme::color(VynTheme::text));
        scan->setEnabled(false);
    } else {
        scan = outlinedButton(inventory ? QStringLiteral("ATUALIZAR ANÁLISE") : QStringLiteral("ANALISAR MEU PC"),
                              QStringLiteral("radar"), [this] { controller().scan(); });
    }
    scan->setObjectName(QStringLiteral("upgrades-scan-button"));
    layout->addWidget(new VynPageIntro(
        QStringLiteral("Upgrade inteligente"),
        inventory ? QStringLiteral("Suas peças. O próximo passo. O melhor preço.")
                  : QStringLiteral("Analise o PC antes de comprar."),
        inventory ? QStringLiteral("Escolha uma peça detectada. O app explica o ganho, confere os cuidados e pesquisa a "
                                   "opção sugerida em seis lojas.")
                  : QStringLiteral("O VYN Core precisa conhecer sua configuração para evitar uma compra incompatível ou "
                                   "sem ganho real."),
        scan));
    if (scanning) {
        addGap(layout, 12);
        layout->addWidget(busyBar(4));
    }
    addGap(layout, 18);
    // Without an inventory, only the intro and the waiting panel are shown.
    if (!inventory) {
        layout->addWidget(upgradeWaitingPanel());
        layout->addStretch(1);
        return body;
    }

    const QList<RecommendationRef> ordered = orderedRecommendations();
    if (const RecommendationRef top = firstVisible()) {
        auto *banner = new UpgradePriorityBanner(*top);
        // The banner opens the first visible part at click time, not the part it was built with.
        connect(banner, &UpgradePriorityBanner::openRequested, this, [this] { openRecommendation(firstVisible()); });
        layout->addWidget(reveal(banner, 0));
        addGap(layout, 16);
    }
    auto *budgetPanel = new UpgradeBudgetPanel(strategy_);
    connect(budgetPanel, &UpgradeBudgetPanel::strategyChosen, this, &UpgradesPage::chooseStrategy);
    connect(budgetPanel, &UpgradeBudgetPanel::buildPlanRequested, this, &UpgradesPage::buildPlan);
    layout->addWidget(reveal(budgetPanel, 1));
    addGap(layout, 16);

    if (planVisible_) {
        // The summed plan budget is rounded to whole units, so 1499.5 becomes 1500.
        const int planBudget = static_cast<int>(std::lround(budgets_.planBudgetFor(valuesOf(ordered), hidden_)));
        auto *plan = new UpgradePlanPanel(planBudget, planItems_, planning_, planMessage_, seams_.timings);
        connect(plan, &UpgradePlanPanel::openRequested, this, [this](int index) {
            if (index < 0 || index >= planItems_.size())
                return;
            // A plan item holds a copy of its recommendation; the part is opened through the first
            // held reference with an equal value, and nothing happens if there is none.
            const UpgradeRecommendation wanted = planItems_[index].recommendation;
            for (const RecommendationRef &recommendation : recommendations_)
                if (*recommendation == wanted)
                    return openRecommendation(recommendation);
        });
        RevealOptions entrance;
        entrance.duration = seams_.timings.planEntrance;
        entrance.curve = QEasingCurve::OutBack;
        entrance.slidePixels = 14;
        // Index -1 keeps the plan's entrance apart from the banner's and budget panel's indices.
        entrance.played = played(-1);
        layout->addWidget(new Reveal(plan, entrance));
        addGap(layout, 16);
    }

    layout->addWidget(new VynSectionTitle(QStringLiteral("Configuração detectada"), QStringLiteral("Peças do seu PC")));
    addGap(layout, 6);
    layout->addWidget(plainText(QStringLiteral("Cada peça tem seu próprio orçamento. Você também pode ocultar cards que "
                                               "não quer considerar."),
                                12, 400, VynTheme::mutedText));
    if (!hidden_.isEmpty()) {
        QPushButton *restore = iconButton(QStringLiteral("RESTAURAR ") + QString::number(hidden_.size()) +
                                              QStringLiteral(" PEÇA(S)"),
                                          QStringLiteral("restore"), VynButtonKind::text, 16,
                                          VynTheme::color(VynTheme::lightAccent));
        restore->setObjectName(QStringLiteral("restore-hidden-parts"));
        connect(restore, &QPushButton::clicked, this, [this] {
            hidden_.clear();
            render();
        });
        layout->addWidget(restore, 0, Qt::AlignRight);
    }
    addGap(layout, 12);

    // The best offer within the current budget supplies the card's price and image; with no such
    // offer, both are left unset.
    const StoreOfferPtr best = BudgetOfferService().bestOffer(offers_, budget());
    UpgradePartsGrid::Inputs inputs;
    inputs.parts = pcParts(*inventory, ordered);
    inputs.selected = selected_;
    if (best) {
        inputs.offerPrice = best->price;
        inputs.offerImageUrl = best->imageUrl;
    }
    inputs.hiddenCategories = hidden_;
    // Reads budgets_ at call time, so the cards always see the stored budgets.
    inputs.budgetFor = [this](const UpgradeRecommendation &recommendation) { return budgets_.budgetFor(recommendation); };
    inputs.revealPlayed = played;
    grid_ = new UpgradePartsGrid(inputs, seams_.timings);
    connect(grid_, &UpgradePartsGrid::openRequested, this,
            [this](const QString &category) { openRecommendation(recommendationFor(category)); });
    connect(grid_, &UpgradePartsGrid::hideRequested, this, &UpgradesPage::hide);
    connect(grid_, &UpgradePartsGrid::budgetChanged, this,
            [this](const QString &category, double value) { setBudget(category, value, false); });
    connect(grid_, &UpgradePartsGrid::budgetCommitted, this,
            [this](const QString &category, double value) { setBudget(category, value, true); });
    layout->addWidget(grid_);
    addGap(layout, 16);
    layout->addWidget(buildDealArea());
    addGap(layout, 16);
    // safetyExpanded_ carries the panel's open state across renders, since each render builds a
    // new panel.
    auto *safety = new UpgradeSafetyPanel(safetyExpanded_, seams_.timings.chevronTurn, seams_.timings.fold);
    connect(safety, &UpgradeSafetyPanel::toggled, this, [this](bool expanded) { safetyExpanded_ = expanded; });
    layout->addWidget(safety);
    layout->addStretch(1);
    return body;
}

QWidget *UpgradesPage::buildDealArea() {
    // The key names what the area shows. For example, "<category>-<query>-true" becomes
    // "...-false" when a search ends, and a different query or part changes it too; with no open
    // part it is "hint".
    const QString key = selected_ ? selected_->category + QLatin1Char('-') + query_ + QLatin1Char('-') +
                                        (searching_ ? QStringLiteral("true") : QStringLiteral("false"))
                                  : QStringLiteral("hint");
    const bool changed = key != dealKey_;
    // A new deal starts with its explanation folded.
    if (changed)
        explanationExpanded_ = false;
    dealKey_ = key;

    QWidget *child = nullptr;
    if (!selected_) {
        child = upgradeSelectHint();
    } else {
        UpgradeDealInputs inputs;
        inputs.recommendation = *selected_;
        inputs.query = query_;
        inputs.budget = static_cast<int>(std::lround(budget()));
        inputs.offers = offers_;
        inputs.loading = searching_;
        inputs.message = message_;
        inputs.compatibility = compatibility_;
        inputs.searches = searches_;
        inputs.explanationExpanded = explanationExpanded_;
        auto *deal = new UpgradeDealPanel(inputs, seams_.timings);
        connect(deal, &UpgradeDealPanel::candidateSelected, this, &UpgradesPage::selectCandidate);
        connect(deal, &UpgradeDealPanel::budgetAdjusted, this, &UpgradesPage::adjustBudget);
        connect(deal, &UpgradeDealPanel::refreshRequested, this, [this] { openRecommendation(selected_); });
        connect(deal, &UpgradeDealPanel::explanationToggled, this,
                [this](bool expanded) { explanationExpanded_ = expanded; });
        child = deal;
    }
    RevealOptions entrance;
    entrance.duration = seams_.timings.dealSwitch;
    entrance.slideFraction = 0.025;
    // The entrance plays only when the key changed and the page is on show; a redraw of the same
    // deal appears in place.
    entrance.played = !changed || !active_;
    auto *area = new Reveal(child, entrance);
    area->setObjectName(QStringLiteral("upgrade-deal-area"));
    // The key is also stored on the area widget as its dealKey property.
    area->setProperty("dealKey", key);
    return area;
}

} // namespace vyn
