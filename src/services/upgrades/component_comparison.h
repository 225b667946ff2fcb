#pragma once

#include "data/component_catalog.h"

#include <QString>

#include <optional>

namespace vyn {

// The rules behind the compare screen's verdict: two catalog parts by benchmark score and characteristic by
// characteristic, the short insight texts, and the catalog part of a name the hardware scan reported. Pure
// functions of catalog values and texts; nothing here reads the inventory, the clock or a file.

// A value with exactly one decimal and a decimal comma, then "%": 11.673 gives "11,7%".
QString comparisonPercent(double value);
// A value without decimals, then " W": 40 gives "40 W".
QString comparisonWatts(double value);

// Parts A (left) and B (right) compared by benchmark score (CPU Mark for processors, G3D Mark for graphics
// cards). The slower part is the base of the difference, so swapping the sides never changes it.
class BenchmarkComparison {
public:
    BenchmarkComparison(ComponentSpec left, ComponentSpec right);

    const ComponentSpec &left() const { return left_; }
    const ComponentSpec &right() const { return right_; }

    // (max - min) / min x 100 of the two scores; 0 when either is below 1.
    double difference() const;
    // The scores are less than 0.05 % apart (decided on the whole scores, not on a rounded quotient), or
    // either is below 1.
    bool tied() const;
    // B when its score is strictly greater, else A. Ask `tied` first: a tie has no winner to show.
    const ComponentSpec &winner() const;
    // "Os dois têm o mesmo resultado médio." or "<winner> é 11,7% mais rápido na média.".
    QString headline() const;
    // How to read the result: same part, 3D V-Cache, graphics average or general average.
    QString explanation() const;

private:
    ComponentSpec left_;
    ComponentSpec right_;
};

// Side A or B of a comparison.
enum class ComparisonSide { left, right };

// Which direction of a characteristic is better, or that it declares no winner.
enum class MetricPreference { higher, lower, neutral };

// One characteristic compared. Without a side there is no verdict and no badge.
struct MetricResult {
    std::optional<ComparisonSide> side;
    std::optional<QString> label; // "A · 38,1% MENOR"
    bool lowerIsBetter = false;

    // The shared no-verdict result.
    static MetricResult noVerdict() { return {}; }
    bool operator==(const MetricResult &) const = default;
};

// How one side of one characteristic is shown, in this order.
enum class MetricState { winner, loser, tie, neutral };

struct MetricStates {
    MetricState left = MetricState::neutral;
    MetricState right = MetricState::neutral;
    bool operator==(const MetricStates &) const = default;
};

// The preference of a characteristic by its label (upper-cased first): power and supply lower, cores, cache,
// official memory, graphics memory and processor clocks higher, everything else neutral.
MetricPreference metricPreference(ComponentCategory category, const QString &label);

// The number of a characteristic's value that counts: the threads of "6 / 12", the turbo of "3,6 / 4,2 GHz",
// the fastest official memory of "DDR5-4800 / DDR4-3200" (4800), else the first number. None without digits.
std::optional<double> metricNumber(const QString &label, const QString &value);

// A's characteristic against B's at the same position.
MetricResult compareMetric(ComponentCategory category, const ComponentMetric &a, const ComponentMetric &b);

// The two sides' states: both `tie` for the same value text, else winner and loser by the result's side, or
// both `neutral` without one.
MetricStates metricStates(const ComponentMetric &a, const ComponentMetric &b, const MetricResult &result);

// The declared power of a part (TDP or board power); none when it declares none.
std::optional<double> powerOf(const ComponentSpec &part);

// The insight lines of a comparison, in display order.
struct ComparisonInsights {
    QString speed;              // "Ryzen 5 5600: +11,7%" or "Mesmo índice médio"
    bool speedTied = false;
    std::optional<QString> power; // only when both parts declare a power
    bool powersEqual = false;
    QString price;              // "Custo-benefício depende do preço atual"
};
ComparisonInsights comparisonInsights(const BenchmarkComparison &comparison);

// Whether a name reported by the scan names a catalog part: by containment of the catalog name in the
// normalised detected name, or by the same processor or graphics model number.
bool matchesDetected(const QString &detected, const QString &catalogName);

// The catalog part of a category that a detected name names; null when none. An exact name wins, then the
// longest catalog name contained in the detected one ("AMD Ryzen 7 5700X3D 8-Core Processor" is the 5700X3D,
// not the 5700X listed before it), then the first part in catalog order with the same model number. The
// model is the number with its suffix words (Ti, SUPER, XT, XTX, X3D, X, G, F...): when the contained name
// writes another model than the detected one, the first matching part of the detected model wins ("NVIDIA
// GeForce RTX 4060 Ti" is the "GeForce RTX 4060 Ti 8 GB", not the "GeForce RTX 4060"). The compare screen's
// side A and the upgrades screen's own part both take it from here.
const ComponentSpec *detectedCatalogPart(ComponentCategory category, const QString &detected);

// The second part of the automatic pair: the nearest part of the same category at or above D's score, else the
// nearest below it; D itself when its category has no other part.
ComponentSpec detectedPartner(const ComponentSpec &detected);

} // namespace vyn
