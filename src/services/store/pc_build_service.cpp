/*
 * Plans a PC build for a budget. runBuild clamps the budget, picks the primary tier from a fixed
 * table and tries it and cheaper tiers in turn. Each tier's parts are priced two at a time through
 * searchStores, which looks in the build's query map, then in a timed cache shared across builds,
 * then asks the store search under one deadline per build. When a plan does not fit or misses a
 * memory, storage or power price, cheaper alternatives for those parts are priced and every
 * combination is compared. The search function, limits, clock and cache live in State behind a
 * shared pointer, so a running build keeps them alive.
 */
#include "services/store/pc_build_service.h"

#include "domain/errors.h"
#include "services/store/budget_offer_service.h"
#include "services/scan/task_timeout.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace vyn {

namespace {

using Results = QList<StoreSearchResult>;

// A stored search and the moment it stops being used; searchStores stores only searches that found
// at least one offer.
struct CachedSearch {
    Results results;
    QDateTime expiresAt;
};

// The search texts priced in one build; shared by every tier, part and alternative of that build.
using QueryMap = QHash<QString, Results>;

// runBuild clamps every requested budget to this range: 1500 becomes 2500 and 30000 becomes 20000.
constexpr double minimumBudget = 2500.0;
constexpr double maximumBudget = 20000.0;
// Below this a build is an entry build: all its tiers are tried and compared by
// isBetterEntryStrategy instead of returning the first that fits.
constexpr double entryBudgetBelow = 4000.0;

const QString processorCategory = QStringLiteral("Processador");
const QString motherboardCategory = QStringLiteral("Placa-mãe");
const QString graphicsCategory = QStringLiteral("Placa de vídeo");
const QString memoryCategory = QStringLiteral("Memória RAM");
const QString storageCategory = QStringLiteral("Armazenamento");
const QString powerCategory = QStringLiteral("Fonte");
const QString caseCategory = QStringLiteral("Gabinete");
const QString caseQuery = QStringLiteral("Gabinete gamer mesh airflow");

// The last field is false for every tier part; alternativesFor builds its specs with true.
PcBuildPartSpec part(const QString &category, const QString &query, double share, const QString &reason) {
    return PcBuildPartSpec{category, query, share, reason, false};
}

struct DedicatedTier {
    QString motherboard;
    QString processor;
    QString graphicsCard;
    QString memory;
    QString storage;
    QString powerSupply;
    QString title;
    QString platform;
    int powerSupplyWatts;
    QString targetUse;
    // Kept by the four dedicated tiers that give no score; the entry dedicated tier gives 180 and
    // the integrated tier 100, which isBetterEntryStrategy compares.
    int performanceScore = 250;
};

// One dedicated-graphics tier with the shares and reasons every such tier has.
PcBuildBlueprint blueprint(const DedicatedTier &tier) {
    // The shares add up to 1.00 (0.18 + 0.12 + 0.36 + 0.09 + 0.10 + 0.09 + 0.06); searchPart
    // records budget times share for each part.
    return PcBuildBlueprint{
        tier.title,
        tier.platform,
        tier.targetUse,
        tier.powerSupplyWatts,
        PcGraphicsStrategy::dedicated,
        tier.performanceScore,
        {
            part(processorCategory, tier.processor, 0.18,
                 QStringLiteral("Processador pareado para alimentar a GPU sem exagerar no custo.")),
            part(motherboardCategory, tier.motherboard, 0.12,
                 QStringLiteral("Mesma plataforma do processador e memória escolhidos.")),
            part(graphicsCategory, tier.graphicsCard, 0.36,
                 QStringLiteral("Maior parcela do orçamento para desempenho real em jogos.")),
            part(memoryCategory, tier.memory, 0.09,
                 QStringLiteral("Kit pareado e capacidade adequada ao perfil da montagem.")),
            part(storageCategory, tier.storage, 0.10,
                 QStringLiteral("SSD NVMe para sistema, programas e biblioteca de jogos.")),
            part(powerCategory, tier.powerSupply, 0.09,
                 QStringLiteral("Potência com margem para a CPU e a GPU selecionadas.")),
            part(caseCategory, caseQuery, 0.06,
                 QStringLiteral("Frente ventilada; confirme comprimento da GPU e altura do cooler.")),
        },
    };
}

// No graphics part; the six shares still add up to 1.00 (0.32 + 0.17 + 0.16 + 0.16 + 0.11 + 0.08).
PcBuildBlueprint integratedTier() {
    return PcBuildBlueprint{
        QStringLiteral("Entrada com vídeo integrado"),
        QStringLiteral("AM4 · DDR4"),
        QStringLiteral("uso geral e jogos leves em 1080p, com espaço para GPU futura"),
        450,
        PcGraphicsStrategy::integrated,
        100,
        {
            part(processorCategory, QStringLiteral("Ryzen 5 5600GT"), 0.32,
                 QStringLiteral(
                     "Seis núcleos com Radeon integrada: elimina o custo da GPU dedicada nesta faixa.")),
            part(motherboardCategory, QStringLiteral("Placa mãe A520M AM4"), 0.17,
                 QStringLiteral("Plataforma AM4 econômica; confirme suporte ao 5600GT na versão da BIOS.")),
            part(memoryCategory, QStringLiteral("Memória RAM DDR4 16GB 3200MHz 2x8GB"), 0.16,
                 QStringLiteral("Dois canais são essenciais para o desempenho do vídeo integrado.")),
            part(storageCategory, QStringLiteral("SSD NVMe 500GB"), 0.16,
                 QStringLiteral("SSD para manter sistema e programas responsivos.")),
            part(
                powerCategory, QStringLiteral("Fonte 450W 80 Plus Bronze"), 0.11,
                QStringLiteral("Potência suficiente agora, mantendo margem para uma GPU de entrada futura.")),
            part(caseCategory, caseQuery, 0.08,
                 QStringLiteral("Frente ventilada e espaço para expansão futura.")),
        },
    };
}

// Order matters: blueprintForBudget picks entries by position, tierIndex finds them by title, and
// runBuild treats a higher index as a pricier tier. Index 0 is the integrated tier, and 1 to 5 are
// the dedicated tiers from cheapest to most expensive.
QList<PcBuildBlueprint> makeTiers() {
    const QString am4 = QStringLiteral("AM4 · DDR4");
    const QString am5 = QStringLiteral("AM5 · DDR5");
    const QString ddr4 = QStringLiteral("Memória RAM DDR4 16GB 3200MHz 2x8GB");
    const QString ddr5 = QStringLiteral("Memória RAM DDR5 32GB 6000MHz 2x16GB");
    return {
        integratedTier(),
        blueprint({QStringLiteral("Placa mãe A520M AM4"), QStringLiteral("Ryzen 5 4500"),
                   QStringLiteral("Radeon RX 6600 8GB"), ddr4, QStringLiteral("SSD NVMe 500GB"),
                   QStringLiteral("Fonte 550W 80 Plus Bronze"), QStringLiteral("Entrada 1080p"), am4, 550,
                   QStringLiteral("1080p com GPU dedicada quando o conjunto couber"), 180}),
        blueprint({QStringLiteral("Placa mãe B550M AM4"), QStringLiteral("Ryzen 5 5600"),
                   QStringLiteral("Radeon RX 7600 8GB"), ddr4, QStringLiteral("SSD NVMe 1TB"),
                   QStringLiteral("Fonte 650W 80 Plus Bronze"), QStringLiteral("Custo-benefício 1080p"), am4,
                   650, QStringLiteral("1080p alto com boa folga")}),
        blueprint({QStringLiteral("Placa mãe B650M AM5"), QStringLiteral("Ryzen 5 7600"),
                   QStringLiteral("Radeon RX 7700 XT 12GB"), ddr5, QStringLiteral("SSD NVMe 1TB"),
                   QStringLiteral("Fonte 650W 80 Plus Gold"), QStringLiteral("Equilibrado 1440p"), am5, 650,
                   QStringLiteral("1440p com CPU e GPU equilibradas")}),
        blueprint({QStringLiteral("Placa mãe B650M AM5"), QStringLiteral("Ryzen 7 7700"),
                   QStringLiteral("GeForce RTX 4070 SUPER 12GB"), ddr5, QStringLiteral("SSD NVMe 1TB"),
                   QStringLiteral("Fonte 750W 80 Plus Gold"), QStringLiteral("Forte 1440p"), am5, 750,
                   QStringLiteral("1440p ultra e alto FPS")}),
        blueprint({QStringLiteral("Placa mãe B650E AM5"), QStringLiteral("Ryzen 7 7800X3D"),
                   QStringLiteral("GeForce RTX 5070 Ti 16GB"), ddr5, QStringLiteral("SSD NVMe 2TB"),
                   QStringLiteral("Fonte 850W 80 Plus Gold"), QStringLiteral("Entusiasta"), am5, 850,
                   QStringLiteral("1440p competitivo ou 4K")}),
    };
}

// The only categories that optimizeFlexibleParts searches alternatives for and that
// needsFlexibleAdjustment checks.
bool isFlexible(const QString &category) {
    return category == memoryCategory || category == storageCategory || category == powerCategory;
}

} // namespace

struct PcBuildService::State {
    PcBuildStoreSearch search;
    std::chrono::milliseconds searchLimit;
    std::chrono::milliseconds cacheLifetime;
    PcBuildClock clock;
    // Keyed by search text and kept across builds, unlike the per-build QueryMap; expired entries
    // are removed when they are next looked up.
    QHash<QString, CachedSearch> cache;
};

namespace {

using StatePtr = std::shared_ptr<PcBuildService::State>;
using QueryMapPtr = std::shared_ptr<QueryMap>;

// One build's fixed inputs, handed to every step.
struct BuildContext {
    StatePtr state;
    QueryMapPtr queryMap;
    QDateTime deadline;
    PcBuildCancellationToken token;
};

// One store search through the query map, the cache and the deadline.
QCoro::Task<Results> searchStores(QString query, BuildContext context) {
    context.token.throwIfCancelled();
    // A text already priced in this build returns the same results, even when they are empty, so
    // every tier and alternative asking for it sees one answer and no second search runs.
    if (const auto known = context.queryMap->constFind(query); known != context.queryMap->constEnd())
        co_return *known;
    PcBuildService::State &state = *context.state;
    const QDateTime now = state.clock();
    if (const auto cached = state.cache.find(query); cached != state.cache.end()) {
        // A fresh cache hit is also copied into the query map, so the rest of the build no longer
        // reads the clock or the cache for it.
        if (cached->expiresAt > now) {
            const Results results = cached->results;
            context.queryMap->insert(query, results);
            co_return results;
        }
        state.cache.erase(cached);
    }
    // All searches of a build share one deadline, so later searches get less time; when none is
    // left, the build fails before any search starts.
    const qint64 leftMs = now.msecsTo(context.deadline);
    if (leftMs <= 0)
        throw TimeoutException(PcBuildService::deadlineMessage());
    QCoro::Task<Results> searching = state.search(query);
    const QString lateMessage = PcBuildService::deadlineMessage();
    const Results results = co_await withTimeout(std::move(searching), std::chrono::milliseconds(leftMs), lateMessage);
    // Checked again after the wait, so a build cancelled during a search puts nothing into the
    // query map or cache.
    context.token.throwIfCancelled();
    context.queryMap->insert(query, results);
    // A search that found no offer anywhere goes only into the query map, so the next build asks
    // the stores again.
    const bool anyOffer = std::any_of(results.cbegin(), results.cend(),
                                      [](const StoreSearchResult &r) { return !r.offers.isEmpty(); });
    if (anyOffer)
        state.cache.insert(query, CachedSearch{results, state.clock().addMSecs(state.cacheLifetime.count())});
    co_return results;
}

QCoro::Task<PcBuildPartResult> searchPart(PcBuildPartSpec spec, BuildContext context, double budget) {
    Results results = co_await searchStores(spec.query, context);
    // The part's offer is the cheapest exact available one whatever its price; the reserved amount
    // is only recorded, for example a budget of 5000 and share 0.36 give 1800.
    StoreOfferPtr offer = BudgetOfferService().cheapestOffer(results);
    const double reserved = budget * spec.budgetShare;
    co_return PcBuildPartResult{std::move(spec), reserved, std::move(offer), std::move(results)};
}

// Both searches of a pair run at the same time; the wait ends when both have ended and fails with the failure
// that came first.
struct PairOutcome {
    // Indexed by slot, 0 for the first spec of the pair and 1 for the second.
    std::optional<PcBuildPartResult> results[2];
    std::exception_ptr errors[2];
    // The slot whose failure was caught first in time, or -1 while neither has failed.
    int firstFailed = -1;
};

QCoro::Task<void> collectInto(QCoro::Task<PcBuildPartResult> task, std::shared_ptr<PairOutcome> outcome,
                              int slot) {
    try {
        // Every exception is caught here, so awaiting a collectInto task always ends normally, and
        // searchInPairs waits for both searches before it looks at failures.
        outcome->results[slot].emplace(co_await std::move(task));
    } catch (...) {
        outcome->errors[slot] = std::current_exception();
        if (outcome->firstFailed < 0)
            outcome->firstFailed = slot;
    }
}

// Prices the specs in pairs, in order, checking the token before each pair; the results in spec order.
QCoro::Task<QList<PcBuildPartResult>> searchInPairs(QList<PcBuildPartSpec> specs, BuildContext context,
                                                    double budget) {
    QList<PcBuildPartResult> priced;
    for (qsizetype first = 0; first < specs.size(); first += 2) {
        context.token.throwIfCancelled();
        auto outcome = std::make_shared<PairOutcome>();
        // An odd number of specs leaves a single last search: seven parts run as pairs at 0, 2 and
        // 4 and alone at 6.
        const int count = first + 1 < specs.size() ? 2 : 1;
        std::vector<QCoro::Task<void>> running;
        // Both tasks are started before either is awaited, which lets the two searches run at the
        // same time.
        for (int slot = 0; slot < count; ++slot)
            running.push_back(collectInto(searchPart(specs[first + slot], context, budget), outcome, slot));
        for (auto &task : running)
            co_await std::move(task);
        // The first failure is rethrown only after both searches have ended, and the other slot's
        // result is dropped with it.
        if (outcome->firstFailed >= 0)
            std::rethrow_exception(outcome->errors[outcome->firstFailed]);
        for (int slot = 0; slot < count; ++slot)
            priced.append(std::move(*outcome->results[slot]));
    }
    co_return priced;
}

QCoro::Task<PcBuildPlan> searchBlueprint(PcBuildBlueprint blueprint, QString primaryTitle,
                                         BuildContext context, double budget) {
    QList<PcBuildPartResult> parts = co_await searchInPairs(blueprint.parts, context, budget);
    context.token.throwIfCancelled();
    // The last field is false: a freshly priced tier is not adjusted; chooseCombination sets it
    // when an alternative is chosen.
    co_return PcBuildPlan{budget, std::move(blueprint), std::move(parts), std::move(primaryTitle), false};
}

// Every combination of one candidate per part, depth first in part order; index 0 of each part is the part of
// the input plan. Keeps the first of equal plans.
void chooseCombination(const PcBuildPlan &input, const QList<QList<PcBuildPartResult>> &candidates,
                       QList<PcBuildPartResult> &combination, bool adjusted, PcBuildPlan &best) {
    const qsizetype position = combination.size();
    if (position == candidates.size()) {
        // One full combination. Choice counts of 1, 1, 1, 3, 2, 2 and 1 over seven parts give 12
        // plans to compare.
        PcBuildPlan plan{input.budget, input.blueprint, combination, input.primaryTitle, adjusted};
        // Only a strictly better plan replaces best, so among equal plans the one reached first,
        // in depth-first order, is kept.
        if (PcBuildService::isBetterPlan(plan, best))
            best = std::move(plan);
        return;
    }
    const QList<PcBuildPartResult> &choices = candidates[position];
    for (qsizetype index = 0; index < choices.size(); ++index) {
        combination.append(choices[index]);
        // Turns true as soon as any part uses an alternative, and stays true for every deeper
        // choice.
        chooseCombination(input, candidates, combination, adjusted || index > 0, best);
        combination.removeLast();
    }
}

QCoro::Task<PcBuildPlan> optimizeFlexibleParts(PcBuildPlan plan, BuildContext context) {
    QList<QList<PcBuildPartResult>> candidates;
    for (const PcBuildPartResult &current : plan.parts) {
        context.token.throwIfCancelled();
        // The current part is always choice 0, so the input plan is one of the combinations.
        QList<PcBuildPartResult> choices{current};
        if (isFlexible(current.spec.category)) {
            const QList<PcBuildPartSpec> alternatives =
                PcBuildService::alternativesFor(current.spec, plan.blueprint.minimumPsuWatts);
            const QList<PcBuildPartResult> priced =
                co_await searchInPairs(alternatives, context, plan.budget);
            for (const PcBuildPartResult &alternative : priced) {
                // An alternative joins the choices only when it has an offer and either the
                // current part has none or it is cheaper: 380 against 450 joins, 450 against 450
                // does not.
                if (!alternative.offer)
                    continue;
                if (!current.offer || alternative.offer->price < current.offer->price)
                    choices.append(alternative);
            }
        }
        candidates.append(std::move(choices));
    }
    // Starting from the input plan means it wins unless some combination is strictly better.
    PcBuildPlan best = plan;
    QList<PcBuildPartResult> combination;
    chooseCombination(plan, candidates, combination, false, best);
    co_return best;
}

QCoro::Task<PcBuildPlan> runBuild(StatePtr state, PcBuildCancellationToken token, double requestedBudget) {
    // Fixed once per build, so every tier, pair and alternative search shares the same limit.
    const QDateTime deadline = state->clock().addMSecs(state->searchLimit.count());
    const double budget = std::clamp(requestedBudget, minimumBudget, maximumBudget);
    const PcBuildBlueprint &primary = PcBuildService::blueprintForBudget(budget);
    const int primaryIndex = PcBuildService::tierIndex(primary);
    const bool entryBudget = budget < entryBudgetBelow;

    // The requested budget comes first, so its own tier is always listed first and chosen is set
    // at least once.
    const QList<double> candidateBudgets = entryBudget ? QList<double>{budget, 3500, 2500}
                                                       : QList<double>{budget, 10000, 7000, 5000, 3500, 2500};
    QList<const PcBuildBlueprint *> blueprints;
    for (const double candidate : candidateBudgets) {
        const PcBuildBlueprint &tier = PcBuildService::blueprintForBudget(candidate);
        const int index = PcBuildService::tierIndex(tier);
        // Pricier tiers than the primary are skipped, except that an entry build always adds tiers
        // 0 and 1. For example, a budget of 5000 (tier 2) gives tiers 2, 1, 0; 3000 (tier 0) gives
        // 0, 1; 3800 (tier 1) gives 1, 0.
        if (index > primaryIndex && !(entryBudget && (index == 0 || index == 1)))
            continue;
        // Several candidate budgets can map to one tier; it is priced only once.
        if (std::any_of(blueprints.cbegin(), blueprints.cend(),
                        [&](const PcBuildBlueprint *listed) { return listed->title == tier.title; }))
            continue;
        blueprints.append(&tier);
    }

    // One query map for the whole build, so a search text shared by several tiers is searched only
    // once.
    const BuildContext context{std::move(state), std::make_shared<QueryMap>(), deadline, token};
    std::optional<PcBuildPlan> chosen;
    for (const PcBuildBlueprint *tier : blueprints) {
        token.throwIfCancelled();
        PcBuildPlan plan = co_await searchBlueprint(*tier, primary.title, context, budget);
        // Alternatives are priced only when the plan does not fit or a memory, storage or power
        // part has no offer.
        if (!plan.fits() || PcBuildService::needsFlexibleAdjustment(plan))
            plan = co_await optimizeFlexibleParts(std::move(plan), context);
        // The first fitting plan ends a normal build; if none fits, the plan of the last tier
        // tried, which is the cheapest, is returned.
        if (!entryBudget) {
            if (plan.fits())
                co_return plan;
            chosen = std::move(plan);
        } else if (!chosen || PcBuildService::isBetterEntryStrategy(plan, *chosen)) {
            chosen = std::move(plan);
        }
    }
    co_return std::move(*chosen);
}

} // namespace

PcBuildService::PcBuildService(StorePriceService storePriceService, std::chrono::milliseconds searchLimit,
                               std::chrono::milliseconds cacheLifetime, PcBuildClock clock)
    : PcBuildService(PcBuildStoreSearch([service = std::move(storePriceService)](QString query) {
                         // Adapts the store price service into the plain search function the rest
                         // of the build calls.
                         return service.search(std::move(query));
                     }),
                     searchLimit, cacheLifetime, std::move(clock)) {}

PcBuildService::PcBuildService(PcBuildStoreSearch search, std::chrono::milliseconds searchLimit,
                               std::chrono::milliseconds cacheLifetime, PcBuildClock clock)
    : state_(std::make_shared<State>()) {
    state_->search = std::move(search);
    state_->searchLimit = searchLimit;
    state_->cacheLifetime = cacheLifetime;
    // With no clock given, the current local time is read.
    state_->clock = clock ? std::move(clock) : PcBuildClock([] { return QDateTime::currentDateTime(); });
}

QCoro::Task<PcBuildPlan> PcBuildService::build(PcBuildCancellationToken token, double budget) const {
    return runBuild(state_, std::move(token), budget);
}

std::chrono::milliseconds PcBuildService::searchLimit() const {
    return state_->searchLimit;
}

std::chrono::milliseconds PcBuildService::cacheLifetime() const {
    return state_->cacheLifetime;
}

QString PcBuildService::deadlineMessage() {
    return QStringLiteral("A pesquisa da montagem ultrapassou 90 segundos.");
}

const QList<PcBuildBlueprint> &PcBuildService::tiers() {
    // Built once on first use and shared by all services.
    static const QList<PcBuildBlueprint> table = makeTiers();
    return table;
}

const PcBuildBlueprint &PcBuildService::blueprintForBudget(double budget) {
    const QList<PcBuildBlueprint> &table = tiers();
    // Upper bounds are exclusive: 3199.99 gives tier 0, 3200 tier 1, 4000 tier 2, and 12000 or
    // more tier 5.
    if (budget < 3200)
        return table[0];
    if (budget < 4000)
        return table[1];
    if (budget < 6000)
        return table[2];
    if (budget < 8500)
        return table[3];
    if (budget < 12000)
        return table[4];
    return table[5];
}

int PcBuildService::tierIndex(const PcBuildBlueprint &blueprint) {
    const QList<PcBuildBlueprint> &table = tiers();
    // Matched by title, not by address, so a copied blueprint still finds its index; an unknown
    // title gives -1.
    for (qsizetype index = 0; index < table.size(); ++index)
        if (table[index].title == blueprint.title)
            return static_cast<int>(index);
    return -1;
}

QList<PcBuildPartSpec> PcBuildService::alternativesFor(const PcBuildPartSpec &spec, int minimumPsuWatts) {
    QStringList queries;
    QString reason;
    const QString &query = spec.query;
    // Halves the memory: "Memória RAM DDR5 32GB 6000MHz 2x16GB" gives "Memória RAM DDR5 16GB
    // 6000MHz 2x8GB", and the DDR4 16GB kit gives "Memória RAM DDR4 8GB 3200MHz 1x8GB"; any other
    // capacity gives no alternative.
    if (spec.category == memoryCategory) {
        const QString kind =
            query.contains(QStringLiteral("DDR5")) ? QStringLiteral("DDR5") : QStringLiteral("DDR4");
        static const QRegularExpression speedPattern(QStringLiteral("\\b\\d{4}MHz\\b"));
        const QRegularExpressionMatch speed = speedPattern.match(query);
        const QString speedPart = speed.hasMatch() ? QStringLiteral(" ") + speed.captured(0) : QString();
        if (query.contains(QStringLiteral("32GB")))
            queries << QStringLiteral("Memória RAM ") + kind + QStringLiteral(" 16GB") + speedPart +
                           QStringLiteral(" 2x8GB");
        else if (query.contains(QStringLiteral("16GB")))
            queries << QStringLiteral("Memória RAM ") + kind + QStringLiteral(" 8GB") + speedPart +
                           QStringLiteral(" 1x8GB");
        reason =
            QStringLiteral("Capacidade reduzida para preservar CPU, GPU e placa-mãe dentro do orçamento.");
    } else if (spec.category == storageCategory) {
        // Listed from the nearest step down: a 2TB part gets 1TB, 500GB, SATA 480GB and HD 1TB, a
        // 1TB part the last three, and a 500GB part only the SATA SSD and the HD.
        if (query.contains(QStringLiteral("2TB")))
            queries << QStringLiteral("SSD NVMe 1TB");
        if (!query.contains(QStringLiteral("500GB")))
            queries << QStringLiteral("SSD NVMe 500GB");
        queries << QStringLiteral("SSD SATA 480GB") << QStringLiteral("HD interno 1TB");
        reason = QStringLiteral(
            "Armazenamento ajustado antes das peças de desempenho; HD é o último recurso e deixa o "
            "sistema mais lento que um SSD.");
    } else if (spec.category == powerCategory) {
        // Keeps the wattage and drops only the certification: "Fonte 650W 80 Plus Gold" with 650
        // gives "Fonte 650W 80 Plus Bronze", while a part that is already Bronze at that wattage
        // gets no alternative after the check below.
        queries << QStringLiteral("Fonte %1W 80 Plus Bronze").arg(minimumPsuWatts);
        reason = QStringLiteral("Certificação ajustada sem reduzir a potência mínima segura da montagem.");
    }
    QList<PcBuildPartSpec> alternatives;
    for (const QString &text : std::as_const(queries))
        if (text != query)
            alternatives.append(PcBuildPartSpec{spec.category, text, spec.budgetShare, reason, true});
    return alternatives;
}

namespace {

// What the two orders on plans compare.
struct PlanFigures {
    // The figures are read once per comparison instead of calling the plan's methods in every
    // branch.
    explicit PlanFigures(const PcBuildPlan &plan)
        : fits(plan.fits())
        , missing(plan.missingPrices())
        , total(plan.projectedTotal())
        , score(plan.blueprint.performanceScore) {}
    bool fits;
    int missing;
    double total;
    int score;
};

} // namespace

// A fitting plan always beats one that does not fit. Among fitting plans, fewer missing prices
// win, then the higher total, so totals of 4800 and 4500 with nothing missing keep 4800. Among
// plans that do not fit, the lower total wins, then fewer missing prices.
bool PcBuildService::isBetterPlan(const PcBuildPlan &candidate, const PcBuildPlan &current) {
    const PlanFigures c(candidate);
    const PlanFigures k(current);
    if (c.fits != k.fits)
        return c.fits;
    if (c.fits)
        return c.missing != k.missing ? c.missing < k.missing : c.total > k.total;
    return c.total != k.total ? c.total < k.total : c.missing < k.missing;
}

// Unlike isBetterPlan, missing prices count before everything else whether or not the plans fit.
// Fitting plans then compare by score, so a dedicated entry tier (180) beats the integrated one
// (100) even at a higher total; plans that do not fit keep the lower total.
bool PcBuildService::isBetterEntryStrategy(const PcBuildPlan &candidate, const PcBuildPlan &current) {
    const PlanFigures c(candidate);
    const PlanFigures k(current);
    if (c.fits != k.fits)
        return c.fits;
    if (c.missing != k.missing)
        return c.missing < k.missing;
    if (c.fits)
        return c.score != k.score ? c.score > k.score : c.total > k.total;
    return c.total < k.total;
}

bool PcBuildService::needsFlexibleAdjustment(const PcBuildPlan &plan) {
    // True when any memory, storage or power part found no offer at all.
    return std::any_of(plan.parts.cbegin(), plan.parts.cend(), [](const PcBuildPartResult &part) {
        return isFlexible(part.spec.category) && !part.offer;
    });
}

} // namespace vyn
