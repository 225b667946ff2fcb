#pragma once

#include "domain/store_offer.h"

#include <QList>
#include <QString>

#include <exception>
#include <memory>

namespace vyn {

// How a build tier gets its picture on screen.
enum class PcGraphicsStrategy { integrated, dedicated };

// One part to buy: the category, the text handed to the price search, the share of the build budget kept for
// it and the sentence shown with it. The tier table's entries are not alternatives; the optimiser's cheaper
// queries are.
struct PcBuildPartSpec {
    QString category;
    QString query;
    double budgetShare = 0;
    QString reason;
    bool isAlternative = false;
};

// One budget tier. The title is the tier's identity: two blueprints are the same tier when their titles are
// equal.
struct PcBuildBlueprint {
    QString title;
    QString platform;
    QString targetUse;
    int minimumPsuWatts = 0;
    PcGraphicsStrategy graphicsStrategy = PcGraphicsStrategy::dedicated;
    int performanceScore = 250;
    QList<PcBuildPartSpec> parts;

    // "Vídeo integrado · sem placa de vídeo" or "CPU + placa de vídeo dedicada".
    QString graphicsLabel() const;
};

// One priced part: the part searched for, the amount reserved for it out of the build's own budget, the offer
// chosen (null when none was acceptable) and the store results of its query as the search returned them.
struct PcBuildPartResult {
    PcBuildPartSpec spec;
    double reservedAmount = 0;
    StoreOfferPtr offer;
    QList<StoreSearchResult> results;
};

// One priced build. `budget` is already clamped; `primaryTitle` is the tier the budget itself selects and
// differs from the blueprint's title when a lower tier was priced; `adjusted` tells that an alternative
// replaced at least one part.
struct PcBuildPlan {
    double budget = 0;
    PcBuildBlueprint blueprint;
    QList<PcBuildPartResult> parts;
    QString primaryTitle;
    bool adjusted = false;

    // Offer prices where there is an offer, else the reservations; summed in part order from 0.
    double projectedTotal() const;
    // Offer prices only.
    double totalFound() const;
    // Parts without an offer.
    int missingPrices() const;
    bool complete() const { return missingPrices() == 0; }
    // The one fit test: the projected total is at most the budget, without tolerance.
    bool fits() const { return projectedTotal() <= budget; }
};

// The signal of a cancelled build search; never shown to the user as an error.
class PcBuildSearchCancelled : public std::exception {
public:
    const char *what() const noexcept override;
    // "Pesquisa de montagem cancelada."
    static QString text();
};

// The cancellation flag of one build search. A handle: copies share one flag, so the screen keeps one copy
// and the running search reads another. Once cancelled it stays cancelled. Two handles are equal when they
// share the flag, which tells the current search's token from an older one.
class PcBuildCancellationToken {
public:
    PcBuildCancellationToken()
        : cancelled_(std::make_shared<bool>(false)) {}

    bool cancelled() const { return *cancelled_; }
    void cancel() { *cancelled_ = true; }
    // Throws PcBuildSearchCancelled when cancelled.
    void throwIfCancelled() const {
        if (*cancelled_)
            throw PcBuildSearchCancelled();
    }

    friend bool operator==(const PcBuildCancellationToken &a, const PcBuildCancellationToken &b) {
        return a.cancelled_ == b.cancelled_;
    }

private:
    // The screen and the search share one event loop, so a plain flag is enough.
    std::shared_ptr<bool> cancelled_;
};

} // namespace vyn
