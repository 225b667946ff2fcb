/*
 * Turns one upgrade recommendation into store-priced products and picks one deal.
 * upgradeCandidates maps the recommendation and the PC's inventory to queries (per-socket lists
 * for processors and motherboards, size-based for storage, one query otherwise) and resolves each
 * to a catalog part for its score and compatibility report. UpgradeCandidateService::searchAll
 * runs every query through the injected store search concurrently. chooseCandidate,
 * reasonForChoice and chosenDeal or manualDeal then pick and explain a result by strategy and
 * budget, comparing money in whole cents. UpgradeBudgets keeps the per-category budgets these
 * calls receive.
 */
#include "services/upgrades/upgrade_candidates.h"

#include "services/analysis/catalog_name_match.h"
#include "services/analysis/compatibility_service.h"
#include "services/store/budget_offer_service.h"
#include "services/store/money_text.h"
#include "services/store/store_price_service.h"
#include "services/upgrades/all_tasks.h"
#include "services/upgrades/component_comparison.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace vyn {

namespace {

// Compared exactly with recommendation.category; any other category text takes the single-query
// path of upgradeQueryFor.
const QString processorCategory = QStringLiteral("Processador");
const QString graphicsCategory = QStringLiteral("Placa de vídeo");
const QString memoryCategory = QStringLiteral("Memória RAM");
const QString storageCategory = QStringLiteral("Armazenamento");
const QString motherboardCategory = QStringLiteral("Placa-mãe");
const QString powerCategory = QStringLiteral("Fonte");

// Case-insensitive prefix test, so every "Kit upgrade ..." query counts as a kit for its fallback
// score and its warning report.
bool isKit(const QString &query) {
    return query.toLower().startsWith(QStringLiteral("kit"));
}

// The socket arrives upper-cased with whitespace removed. Lists run weakest to strongest because
// the index becomes the tier. An LGA1700 socket whose CPU name lacks "intel" falls through to the
// last, AMD list.
QStringList processorQueries(const QString &socket, bool intel) {
    if (socket.contains(QStringLiteral("AM4")))
        return {QStringLiteral("Ryzen 5 5600"), QStringLiteral("Ryzen 7 5700X"), QStringLiteral("Ryzen 7 5700X3D")};
    if (socket.contains(QStringLiteral("LGA1700")) && intel)
        return {QStringLiteral("Intel Core i5-12400F"), QStringLiteral("Intel Core i5-13400F"),
                QStringLiteral("Intel Core i5-14400F")};
    if (intel)
        return {QStringLiteral("Intel Core i3-10100F"), QStringLiteral("Intel Core i5-12400F")};
    return {QStringLiteral("Ryzen 5 5600"), QStringLiteral("Ryzen 5 7500F")};
}

// Without a recognised socket both platform kits are offered, since a kit brings its own processor
// and board.
QStringList motherboardQueries(const QString &socket) {
    if (socket.contains(QStringLiteral("AM4")))
        return {QStringLiteral("Placa mãe B550M AM4"), QStringLiteral("Kit upgrade Ryzen 5 5600 B550M")};
    if (socket.contains(QStringLiteral("AM5")))
        return {QStringLiteral("Placa mãe B650M AM5"), QStringLiteral("Kit upgrade Ryzen 5 7600 B650M")};
    if (socket.contains(QStringLiteral("LGA1700")))
        return {QStringLiteral("Placa mãe B760M LGA1700"),
                QStringLiteral("Kit upgrade Intel Core i5 12400F B660M")};
    return {QStringLiteral("Kit upgrade Ryzen 5 5600 B550M"),
            QStringLiteral("Kit upgrade Intel Core i5 12400F B660M")};
}

// "4 TB" is tested before "2 TB"; a title with neither gets 1TB. A title "SSD 2 TB" gives "SSD
// NVMe 2TB" and "SSD SATA 2TB".
QStringList storageQueries(const QString &title) {
    const QString size = title.contains(QStringLiteral("4 TB"))   ? QStringLiteral("4TB")
                         : title.contains(QStringLiteral("2 TB")) ? QStringLiteral("2TB")
                                                                   : QStringLiteral("1TB");
    return {QStringLiteral("SSD NVMe ") + size, QStringLiteral("SSD SATA ") + size};
}

// The one warning check of a motherboard candidate: a platform kit or a board for the current processor.
CompatibilityReport motherboardReport(const QString &query) {
    // Motherboard candidates get this fixed one-entry warning report instead of a
    // CompatibilityService evaluation.
    if (isKit(query))
        return {{{QStringLiteral("Kit de plataforma"),
                  QStringLiteral("O processador e a placa-mãe deste kit usam a mesma plataforma; confirme "
                                 "memória e BIOS do anúncio."),
                  CompatibilityLevel::warning}}};
    return {{{QStringLiteral("Placa para o processador atual"),
              QStringLiteral("A placa pesquisada usa a plataforma indicada pelo processador atual; confirme a "
                             "lista de suporte da BIOS."),
              CompatibilityLevel::warning}}};
}

// The catalog part the PC already has for a processor or graphics recommendation; null for other categories.
const ComponentSpec *ownPart(const QString &category, const HardwareInventory &inventory) {
    if (category == processorCategory)
        return detectedCatalogPart(ComponentCategory::cpu, inventory.cpuName);
    if (category == graphicsCategory)
        return detectedCatalogPart(ComponentCategory::gpu, inventory.primaryGpu());
    return nullptr;
}

// Cents as a double so the economy key can be negated alongside the other double keys.
// Dereferences the best offer unchecked, so callers pass only searches that have one.
double bestPriceCents(const CandidateSearch &search, double budget) {
    return static_cast<double>(centsOf(search.bestForBudget(budget)->price));
}

// Parameters are taken by value so the coroutine frame owns the candidate and the search function
// across the suspension.
QCoro::Task<CandidateSearch> searchOne(UpgradeStoreSearch search, UpgradeCandidate candidate) {
    QList<StoreSearchResult> results = co_await search(candidate.query);
    co_return CandidateSearch{std::move(candidate), std::move(results)};
}

} // namespace

// A stored budget wins; otherwise the clamped midpoint, recomputed on every call. minPrice 200 and
// maxPrice 300 give 250, raised to 300; 8,000 and 14,000 give 11,000, lowered to 10,000.
double UpgradeBudgets::budgetFor(const UpgradeRecommendation &recommendation) const {
    if (const auto stored = budgets_.constFind(recommendation.category); stored != budgets_.constEnd())
        return *stored;
    return std::clamp((recommendation.minPrice + recommendation.maxPrice) / 2.0, minimum, maximum);
}

void UpgradeBudgets::set(const UpgradeRecommendation &recommendation, double value) {
    // Replaces any earlier budget of the category, clamped like the default.
    budgets_.insert(recommendation.category, std::clamp(value, minimum, maximum));
}

void UpgradeBudgets::fix(const UpgradeRecommendation &recommendation) {
    // Only an absent category is written, so a budget set by the user or fixed earlier is never
    // overwritten here.
    if (!budgets_.contains(recommendation.category))
        budgets_.insert(recommendation.category, budgetFor(recommendation));
}

// Categories without a stored budget add their clamped default.
double UpgradeBudgets::planBudgetFor(const QList<UpgradeRecommendation> &recommendations,
                                     const QSet<QString> &hiddenCategories) const {
    double sum = 0;
    for (const UpgradeRecommendation &recommendation : recommendations) {
        if (!hiddenCategories.contains(recommendation.category))
            sum += budgetFor(recommendation);
    }
    return sum;
}

// Sorted in place on the by-value copy; stable_sort keeps equal keys in incoming order.
QList<UpgradeRecommendation> orderedRecommendations(QList<UpgradeRecommendation> recommendations,
                                                    const QString &strategy) {
    using Rec = UpgradeRecommendation;
    if (strategy == upgrade_strategy::economy()) {
        std::stable_sort(recommendations.begin(), recommendations.end(),
                         [](const Rec &a, const Rec &b) { return a.minPrice < b.minPrice; });
    } else if (strategy == upgrade_strategy::performance()) {
        std::stable_sort(recommendations.begin(), recommendations.end(),
                         [](const Rec &a, const Rec &b) { return a.maxPrice > b.maxPrice; });
    } else {
        std::stable_sort(recommendations.begin(), recommendations.end(), [](const Rec &a, const Rec &b) {
            if (a.priority != b.priority)
                return a.priority < b.priority;
            return a.minPrice < b.minPrice;
        });
    }
    return recommendations;
}

bool UpgradeCandidate::blocked() const {
    // A candidate without a report, such as a non-processor query outside the catalog, is never
    // blocked.
    return compatibility && compatibility->overall() == CompatibilityLevel::blocked;
}

StoreOfferPtr CandidateSearch::bestForBudget(double budget) const {
    return BudgetOfferService().bestOffer(results, budget);
}

// Higher means more score per real. A score of 12,000 at a best price of 2,400 gives 5. The price
// guard prevents division by zero and also rejects NaN.
double CandidateSearch::valueScoreForBudget(double budget) const {
    const StoreOfferPtr best = bestForBudget(budget);
    if (!best || !(best->price > 0))
        return 0;
    return (candidate.score > 0 ? candidate.score : 1) / best->price;
}

QString upgradeQueryFor(const UpgradeRecommendation &recommendation, const HardwareInventory &inventory,
                        const QString &strategy, double budget) {
    // Graphics query by strategy and budget: "Desempenho" or a budget of 2,200 or more gives "RTX
    // 4060", so a 1,800 budget under "Econômico" gives "RX 7600".
    if (recommendation.category == graphicsCategory)
        return strategy == upgrade_strategy::performance() || budget >= 2200 ? QStringLiteral("RTX 4060")
                                                                              : QStringLiteral("RX 7600");
    // Memory query by generation and size: a memoryType containing "DDR5" and a title containing
    // "32" give "Memória RAM DDR5 32GB"; anything else falls back to DDR4 and 16GB.
    if (recommendation.category == memoryCategory)
        return QStringLiteral("Memória RAM ") +
               (inventory.memoryType.toUpper().contains(QStringLiteral("DDR5")) ? QStringLiteral("DDR5")
                                                                               : QStringLiteral("DDR4")) +
               u' ' + (recommendation.title.contains(QStringLiteral("32")) ? QStringLiteral("32GB")
                                                                           : QStringLiteral("16GB"));
    if (recommendation.category == powerCategory)
        return QStringLiteral("Fonte 650W 80 Plus Bronze");
    // A title such as "A ou B" keeps only "A"; a title without " ou " is used whole.
    const qsizetype either = recommendation.title.indexOf(QStringLiteral(" ou "));
    return either < 0 ? recommendation.title : recommendation.title.left(either);
}

const ComponentSpec *upgradeCatalogPart(const QString &query) {
    const QString lowered = query.toLower();
    // Name matching runs first; the loop below only looks for the whole lower-cased query inside a
    // catalog name.
    if (const ComponentSpec *closest = closestCatalogName(lowered, CatalogNameForm::lowerCased))
        return closest;
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        if (item.name.toLower().contains(lowered))
            return &item;
    }
    return nullptr;
}

QList<UpgradeCandidate> upgradeCandidates(const UpgradeRecommendation &recommendation,
                                          const HardwareInventory &inventory, const QString &strategy,
                                          double budget) {
    // Static so the pattern is built once; remove() strips every whitespace character, turning "AM
    // 4" into "AM4".
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    const QString socket = inventory.cpuSocket.toUpper().remove(blanks);
    const bool intel = inventory.cpuName.toLower().contains(QStringLiteral("intel"));
    const QString &category = recommendation.category;
    const QStringList queries =
        category == processorCategory     ? processorQueries(socket, intel)
        : category == motherboardCategory ? motherboardQueries(socket)
        : category == storageCategory     ? storageQueries(recommendation.title)
                                          : QStringList{upgradeQueryFor(recommendation, inventory, strategy, budget)};
    // Only processor and graphics recommendations have an own part to exclude.
    const ComponentSpec *own = ownPart(category, inventory);
    QList<UpgradeCandidate> candidates;
    for (qsizetype tier = 0; tier < queries.size(); ++tier) {
        const QString &query = queries[tier];
        const ComponentSpec *part = upgradeCatalogPart(query);
        // A processor candidate needs a catalog part to be evaluated, so an unmatched query is
        // dropped. Any query resolving to the PC's own part by name is dropped too. Skipped
        // queries leave gaps in the tiers: an AM4 PC with a Ryzen 5 5600 gets tiers 1 and 2 only.
        if ((category == processorCategory && part == nullptr) ||
            (part != nullptr && own != nullptr && part->name == own->name))
            continue;
        // Catalog score when matched; otherwise 2 for a kit and 1 for anything else.
        UpgradeCandidate candidate{query, part ? part->benchmarkScore : (isKit(query) ? 2 : 1),
                                   static_cast<int>(tier), std::nullopt};
        // Only motherboards and catalog-matched parts get a report; other candidates keep none.
        if (category == motherboardCategory)
            candidate.compatibility = motherboardReport(query);
        else if (part != nullptr)
            candidate.compatibility = CompatibilityService().evaluate(inventory, *part);
        candidates.append(std::move(candidate));
    }
    return candidates;
}

// Filters twice: first to searches with a budget offer, then to the unblocked ones among them.
qsizetype chooseCandidate(const QList<CandidateSearch> &searches, const QString &strategy, double budget) {
    QList<qsizetype> withOffer;
    for (qsizetype i = 0; i < searches.size(); ++i) {
        if (searches[i].bestForBudget(budget))
            withOffer.append(i);
    }
    // Index 0 with no budget offer anywhere lets reasonForChoice explain the shortfall.
    if (withOffer.isEmpty())
        return 0;
    QList<qsizetype> kept;
    for (const qsizetype i : withOffer) {
        if (!searches[i].candidate.blocked())
            kept.append(i);
    }
    // When every search with an offer is blocked, they are all kept so a priced result is still
    // shown.
    if (kept.isEmpty())
        kept = withOffer;
    // Larger keys win. Economy negates cents, so offers of 1,099.90 and 1,249.00 give -109,990 and
    // -124,900 and the cheaper ranks first. Performance prefers the highest tier; the default
    // ranks by score per real.
    const auto key = [&](qsizetype i) {
        if (strategy == upgrade_strategy::economy())
            return -bestPriceCents(searches[i], budget);
        if (strategy == upgrade_strategy::performance())
            return static_cast<double>(searches[i].candidate.tier);
        return searches[i].valueScoreForBudget(budget);
    };
    // stable_sort keeps query order among equal keys.
    std::stable_sort(kept.begin(), kept.end(), [&](qsizetype a, qsizetype b) { return key(a) > key(b); });
    return kept.first();
}

QString reasonForChoice(qsizetype chosen, const QList<CandidateSearch> &searches, const QString &strategy,
                        double budget) {
    const CandidateSearch &search = searches[chosen];
    const StoreOfferPtr best = search.bestForBudget(budget);
    // The chosen search has no budget offer, so the sentence looks at all searches. "Unreachable"
    // needs both no offer at all and no store reached by any search.
    if (!best) {
        const StoreOfferPtr lowest = lowestCandidateOffer(searches);
        const bool noneReached = std::all_of(searches.begin(), searches.end(), [](const CandidateSearch &each) {
            return StorePriceService::noStoreReached(each.results);
        });
        if (!lowest && noneReached)
            return QStringLiteral("Nenhuma das seis lojas pôde ser alcançada. Verifique a conexão e use ATUALIZAR "
                                  "PREÇOS para tentar novamente.");
        if (!lowest)
            return QStringLiteral("Não foi possível ler uma oferta agora. Use como referência a faixa estimada "
                                  "desta recomendação e confira as seis lojas pelos botões abaixo.");
        // The shortfall is measured from the cheapest offer over all searches. A lowest offer of
        // 1,249.90 against a 1,000 budget leaves "faltam R$ 249,90"; the max keeps it from going
        // negative.
        return QStringLiteral("Seu orçamento ainda não alcança este upgrade. O menor valor real encontrado foi ") +
               groupedMoneyText(lowest->price) + QStringLiteral("; faltam ") +
               groupedMoneyTextOfCents(std::max<qint64>(0, centsOf(lowest->price) - centsOf(budget))) +
               u'.';
    }
    // A null first best while another index was chosen means the first query had no offer within
    // the budget.
    const StoreOfferPtr firstBest = searches.first().bestForBudget(budget);
    if (chosen != 0 && !firstBest)
        return QStringLiteral("A opção inicial está esgotada; o VYN Core subiu para ") + search.candidate.query +
               QStringLiteral(", que é compatível com a plataforma e tem estoque.");
    // Says a stronger option came cheaper only when the chosen candidate's score beats the first's
    // and its best price is lower by at least a cent.
    if (chosen != 0 && searches.first().candidate.score < search.candidate.score &&
        centsOf(best->price) < centsOf(firstBest->price))
        return QStringLiteral("Uma opção mais forte apareceu por menos; o VYN Core priorizou automaticamente "
                              "essa oferta.");
    // Positive means the offer is over budget but within the tolerance of bestForBudget. A best of
    // 1,849.90 on a 1,800 budget gives 4,990 cents, "R$ 49,90 acima". The count includes every
    // search.
    const qint64 above = centsOf(best->price) - centsOf(budget);
    return QStringLiteral("Escolhido entre ") + QString::number(searches.size()) +
           QStringLiteral(" opção(ões) compatíveis pelo modo ") + strategy + QStringLiteral(": ") +
           (above > 0 ? groupedMoneyTextOfCents(above) + QStringLiteral(" acima, dentro da tolerância")
                      : groupedMoneyTextOfCents(-above) + QStringLiteral(" abaixo do orçamento")) +
           u'.';
}

// Collects each search's cheapest offer with its blocked flag, then keeps a blocked one only when
// no open one exists.
StoreOfferPtr lowestCandidateOffer(const QList<CandidateSearch> &searches) {
    struct Found {
        StoreOfferPtr offer;
        bool blocked;
    };
    QList<Found> found;
    for (const CandidateSearch &search : searches) {
        if (StoreOfferPtr cheapest = BudgetOfferService().cheapestOffer(search.results))
            found.append({std::move(cheapest), search.candidate.blocked()});
    }
    const bool anyOpen = std::any_of(found.cbegin(), found.cend(), [](const Found &f) { return !f.blocked; });
    StoreOfferPtr lowest;
    for (const Found &f : found) {
        // Strict less-than keeps the earlier search on a tie in cents.
        if ((!anyOpen || !f.blocked) && (!lowest || centsOf(f.offer->price) < centsOf(lowest->price)))
            lowest = f.offer;
    }
    return lowest;
}

UpgradeDeal chosenDeal(QList<CandidateSearch> searches, const QString &strategy, double budget) {
    // `search` refers into `searches`, so every field is read from it before the list is moved
    // into the deal; moving first would read the moved-from list.
    const qsizetype chosen = chooseCandidate(searches, strategy, budget);
    const CandidateSearch &search = searches[chosen];
    UpgradeDeal deal{search.candidate.query, BudgetOfferService().filter(search.results, budget),
                     search.candidate.compatibility, {}, reasonForChoice(chosen, searches, strategy, budget)};
    deal.searches = std::move(searches);
    return deal;
}

UpgradeDeal manualDeal(const CandidateSearch &search, QList<CandidateSearch> searches, double budget) {
    // Unlike chosenDeal, no choice or strategy reasoning is made: the picked search is shown as
    // given, and only whether it is blocked changes the sentence.
    return UpgradeDeal{
        search.candidate.query, BudgetOfferService().filter(search.results, budget),
        search.candidate.compatibility, std::move(searches),
        search.candidate.blocked()
            ? QStringLiteral("Esta opção foi mantida para comparação de preço, mas exige outra placa-mãe ou um "
                             "kit de plataforma.")
            : QStringLiteral("Opção escolhida manualmente entre os resultados pesquisados.")};
}

UpgradeStoreSearch upgradeStoreSearch(StorePriceService service) {
    // The lambda captures the service by value, so the returned function holds its own copy.
    return [service](QString query) { return service.search(std::move(query)); };
}

UpgradeCandidateService::UpgradeCandidateService(UpgradeStoreSearch search)
    : search_(std::move(search)) {}

QCoro::Task<QList<CandidateSearch>> UpgradeCandidateService::searchAll(QList<UpgradeCandidate> candidates) const {
    // Every task is created before the first await, so all searches run at once; each candidate is
    // moved into its own task.
    std::vector<QCoro::Task<CandidateSearch>> running;
    for (UpgradeCandidate &candidate : candidates)
        running.push_back(searchOne(search_, std::move(candidate)));
    co_return co_await awaitAll(std::move(running));
}

QString UpgradeCandidateService::searchingMessage() {
    return QStringLiteral("Comparando estoque, compatibilidade, desempenho e preço...");
}

QString UpgradeCandidateService::noCandidateMessage() {
    return QStringLiteral(
        "Nenhuma opção foi liberada: o socket da placa-mãe não pôde ser confirmado para este upgrade.");
}

QString UpgradeCandidateService::searchFailedMessage() {
    return QStringLiteral("A pesquisa não pôde ser concluída. Verifique a conexão e use ATUALIZAR PREÇOS para "
                          "tentar novamente.");
}

} // namespace vyn
