/*
 * Compares two catalog parts and maps scanned hardware names to catalog parts. BenchmarkComparison
 * keeps the two specs: difference, tied and winner feed its headline and comparisonInsights.
 * compareMetric ranks one characteristic using metricPreference for the direction and metricNumber
 * for the figure; metricStates then turns that result into display states. detectedCatalogPart
 * combines normalizedDetected, modelOf, closestCatalogName and matchesDetected. The only state
 * shared between calls is the function-local static regular expressions.
 */
#include "services/upgrades/component_comparison.h"

#include "services/analysis/catalog_name_match.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace vyn {

namespace {

// A pair is tied when (max - min) / min x 100 is below 0.05, that is when (max - min) x 2000 < min.
bool scoresTied(qint64 a, qint64 b) {
    // Integer test, so no rounding is involved: 10000 and 10004 give 4 x 2000 = 8000 < 10000,
    // which is tied, while 10000 and 10005 give 10000, which is not. A score below 1 (zero or
    // negative) always ties.
    const qint64 low = std::min(a, b);
    const qint64 high = std::max(a, b);
    return low < 1 || (high - low) * 2000 < low;
}

// Lower-cases the name, drops the "(r)" and "(tm)" marks, collapses runs of whitespace to one
// space and trims, so "Intel(R) Core(TM)  i5" becomes "intel core i5".
QString normalizedDetected(const QString &detected) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return detected.toLower()
        .remove(QStringLiteral("(r)"))
        .remove(QStringLiteral("(tm)"))
        .replace(blanks, QStringLiteral(" "))
        .trimmed();
}

// The same model in both texts by one pattern: the detected name must have one, and both first matches equal.
bool sameModel(const QRegularExpression &pattern, const QString &detected, const QString &catalogName) {
    // The patterns need digits, so a real match is never empty. A catalog name without a match
    // yields an empty capture and so never equals the detected one.
    const QRegularExpressionMatch found = pattern.match(detected);
    return found.hasMatch() && found.captured(0) == pattern.match(catalogName).captured(0);
}

// The model a lower-cased name writes: its first number of three to five digits with the letters and digits
// glued to it and the suffix words after it, without blanks ("4060ti", "4070tisuper", "6600xt", "5700x3d",
// "12400f"); empty when it writes none.
QString modelOf(const QString &lowered) {
    static const QRegularExpression model(
        QStringLiteral("(\\d{3,5}[a-z0-9]*)((?:\\s+(?:ti|super|xtx|xt|gre)\\b)*)"));
    // The greedy [a-z0-9]* keeps glued suffixes such as "x3d" in "5700x3d". Group 2 collects
    // separate suffix words, so "rtx 4060 ti" gives "4060" and " ti", joined as "4060ti".
    const QRegularExpressionMatch found = model.match(lowered);
    if (!found.hasMatch())
        return {};
    return found.captured(1) + QString(found.captured(2)).remove(u' ');
}

} // namespace

QString comparisonPercent(double value) {
    // QString::number always writes a dot, which is then swapped for a comma: 0.04 gives "0,0%".
    return QString::number(value, 'f', 1).replace(u'.', u',') + u'%';
}

QString comparisonWatts(double value) {
    return QString::number(value, 'f', 0) + QStringLiteral(" W");
}

BenchmarkComparison::BenchmarkComparison(ComponentSpec left, ComponentSpec right)
    : left_(std::move(left))
    , right_(std::move(right)) {}

double BenchmarkComparison::difference() const {
    const double low = std::min(left_.benchmarkScore, right_.benchmarkScore);
    const double high = std::max(left_.benchmarkScore, right_.benchmarkScore);
    if (low < 1 || high < 1)
        return 0;
    // For 10000 and 11167 this gives 1167 / 10000 x 100 = 11.67.
    return (high - low) / low * 100.0;
}

bool BenchmarkComparison::tied() const {
    // The integer scores are widened to qint64, so the x 2000 product in scoresTied is computed in
    // 64 bits.
    return scoresTied(left_.benchmarkScore, right_.benchmarkScore);
}

const ComponentSpec &BenchmarkComparison::winner() const {
    // Equal scores give A.
    return right_.benchmarkScore > left_.benchmarkScore ? right_ : left_;
}

QString BenchmarkComparison::headline() const {
    if (tied())
        return QStringLiteral("Os dois têm o mesmo resultado médio.");
    return winner().name + QStringLiteral(" é ") + comparisonPercent(std::abs(difference())) +
           QStringLiteral(" mais rápido na média.");
}

QString BenchmarkComparison::explanation() const {
    // Checks run in order: same name, then 3D V-Cache in either side's family, then side A's
    // category alone picks the graphics text.
    if (left_.name == right_.name)
        return QStringLiteral("Você selecionou a mesma peça nos dois lados.");
    const QString vCache = QStringLiteral("3D V-Cache");
    if (left_.family.contains(vCache) || right_.family.contains(vCache))
        return QStringLiteral("CPU Mark mede desempenho geral e pode não representar a vantagem do 3D V-Cache "
                              "em jogos. Consulte testes dos jogos que você usa.");
    if (left_.category == ComponentCategory::gpu)
        return QStringLiteral("É uma média gráfica geral, não uma previsão direta de FPS. Resolução, "
                              "qualidade, VRAM e o restante do PC mudam o resultado.");
    return QStringLiteral("É uma média de desempenho geral. Jogos, aplicações, memória e limites térmicos "
                          "podem produzir diferenças menores ou maiores.");
}

// The label is upper-cased with QString::toUpper, so accented letters match ("memória" becomes
// "MEMÓRIA").
MetricPreference metricPreference(ComponentCategory category, const QString &label) {
    const QString upper = label.toUpper();
    // The lower list is checked first, so a label holding a word from both lists counts as lower.
    for (const char16_t *lower : {u"TDP", u"POTÊNCIA", u"FONTE RECOMENDADA"}) {
        if (upper.contains(QString::fromUtf16(lower)))
            return MetricPreference::lower;
    }
    for (const char16_t *higher : {u"NÚCLEOS", u"CACHE", u"MEMÓRIA OFICIAL"}) {
        if (upper.contains(QString::fromUtf16(higher)))
            return MetricPreference::higher;
    }
    // A plain "MEMÓRIA" counts only for graphics cards and only as the whole label; "MEMÓRIA
    // OFICIAL" was already caught above.
    if (category == ComponentCategory::gpu && upper == QStringLiteral("MEMÓRIA"))
        return MetricPreference::higher;
    if (category == ComponentCategory::cpu && upper.contains(QStringLiteral("CLOCK")))
        return MetricPreference::higher;
    return MetricPreference::neutral;
}

std::optional<double> metricNumber(const QString &label, const QString &value) {
    static const QRegularExpression number(QStringLiteral("\\d+(?:[,.]\\d+)?"));
    QStringList found;
    for (auto it = number.globalMatch(value); it.hasNext();)
        found.append(it.next().captured(0));
    if (found.isEmpty())
        return std::nullopt;
    const auto read = [](QString text) { return text.replace(u',', u'.').toDouble(); };
    // Here the label is matched as given, not upper-cased. "DDR5-4800 / DDR4-3200" yields 5, 4800,
    // 4 and 3200, and the largest, 4800, is taken. A largest value below 1000 falls through to the
    // first number.
    if (label.contains(QStringLiteral("MEMÓRIA OFICIAL"))) {
        double largest = 0;
        for (const QString &text : found)
            largest = std::max(largest, read(text));
        if (largest >= 1000)
            return largest;
    }
    // "6 / 12" gives 12, and "3,6 / 4,2 GHz" gives 4.2.
    const bool last = label.contains(QStringLiteral("NÚCLEOS")) || label.contains(QStringLiteral("CLOCK"));
    return read(last ? found.last() : found.first());
}

MetricResult compareMetric(ComponentCategory category, const ComponentMetric &a, const ComponentMetric &b) {
    // Identical texts end here before any parsing, and metricStates shows them as a tie.
    if (a.value == b.value)
        return MetricResult::noVerdict();
    const MetricPreference preference = metricPreference(category, a.label);
    if (preference == MetricPreference::neutral)
        return MetricResult::noVerdict();
    const std::optional<double> x = metricNumber(a.label, a.value);
    const std::optional<double> y = metricNumber(b.label, b.value);
    if (!x || !y || *x == *y)
        return MetricResult::noVerdict();
    const bool lowerIsBetter = preference == MetricPreference::lower;
    const bool leftBetter = lowerIsBetter ? *x < *y : *x > *y;
    const double low = std::min(*x, *y);
    const double high = std::max(*x, *y);
    // The base is the worse value: the higher for lower-is-better, the lower otherwise. TDP 65
    // against 105 gives (105 - 65) / 105 x 100 = 38.1 and "A · 38,1% MENOR". A value of zero or
    // below gives 0%.
    const double percent = low > 0 && high > 0 ? (high - low) / (lowerIsBetter ? high : low) * 100.0 : 0.0;
    const QString label = (leftBetter ? QStringLiteral("A") : QStringLiteral("B")) + QStringLiteral(" · ") +
                          comparisonPercent(percent) +
                          (lowerIsBetter ? QStringLiteral(" MENOR") : QStringLiteral(" MAIOR"));
    return MetricResult{leftBetter ? ComparisonSide::left : ComparisonSide::right, label, lowerIsBetter};
}

MetricStates metricStates(const ComponentMetric &a, const ComponentMetric &b, const MetricResult &result) {
    // Equal text wins over whatever the result says.
    if (a.value == b.value)
        return {MetricState::tie, MetricState::tie};
    if (!result.side)
        return {MetricState::neutral, MetricState::neutral};
    const bool leftWins = *result.side == ComparisonSide::left;
    return {leftWins ? MetricState::winner : MetricState::loser,
            leftWins ? MetricState::loser : MetricState::winner};
}

std::optional<double> powerOf(const ComponentSpec &part) {
    // The first metric whose label holds TDP or board power decides. If its value has no digits
    // the result is none, and later metrics are not tried.
    for (const ComponentMetric &metric : part.metrics) {
        const QString upper = metric.label.toUpper();
        if (upper.contains(QStringLiteral("TDP")) || upper.contains(QStringLiteral("POTÊNCIA DA PLACA")))
            return metricNumber(metric.label, metric.value);
    }
    return std::nullopt;
}

ComparisonInsights comparisonInsights(const BenchmarkComparison &comparison) {
    ComparisonInsights insights;
    insights.speedTied = comparison.tied();
    insights.speed = insights.speedTied ? QStringLiteral("Mesmo índice médio")
                                        : comparison.winner().name + QStringLiteral(": +") +
                                              comparisonPercent(std::abs(comparison.difference()));
    const std::optional<double> leftPower = powerOf(comparison.left());
    const std::optional<double> rightPower = powerOf(comparison.right());
    if (leftPower && rightPower) {
        insights.powersEqual = *leftPower == *rightPower;
        if (insights.powersEqual) {
            insights.power = QStringLiteral("Mesmo consumo declarado");
        } else {
            // The part with the lower declared power is named: 65 W against 105 W gives "<name>:
            // 40 W a menos".
            const ComponentSpec &frugal =
                *leftPower < *rightPower ? comparison.left() : comparison.right();
            insights.power = frugal.name + QStringLiteral(": ") +
                             comparisonWatts(std::abs(*leftPower - *rightPower)) + QStringLiteral(" a menos");
        }
    }
    // Always this fixed text; no price is read.
    insights.price = QStringLiteral("Custo-benefício depende do preço atual");
    return insights;
}

bool matchesDetected(const QString &detected, const QString &catalogName) {
    static const QRegularExpression processorModel(
        QStringLiteral("(ryzen\\s+[3579]\\s+\\d+[a-z0-9]*|i[3579]-\\d+[a-z]*|core\\s+ultra\\s+[3579]\\s+\\d+[a-z]*)"));
    static const QRegularExpression graphicsModel(QStringLiteral(
        "((?:rtx|gtx)\\s+\\d{3,4}(?:\\s+(?:ti|super))?|rx\\s+\\d{3,4}(?:\\s+(?:xt|xtx|gre))?|arc\\s+[ab]\\d{3})"));
    const QString name = normalizedDetected(detected);
    // Only the detected name is normalised; the catalog name is just lower-cased. Containment is
    // tried first, then the processor pattern, then the graphics pattern.
    const QString catalog = catalogName.toLower();
    return name.contains(catalog) || sameModel(processorModel, name, catalog) ||
           sameModel(graphicsModel, name, catalog);
}

const ComponentSpec *detectedCatalogPart(ComponentCategory category, const QString &detected) {
    const QString name = normalizedDetected(detected);
    const QString model = modelOf(name);
    const ComponentSpec *closest = closestCatalogName(name, CatalogNameForm::lowerCased, category);
    // A detected name without a model number accepts the closest name as it is.
    if (closest != nullptr && (model.isEmpty() || modelOf(closest->name.toLower()) == model))
        return closest;
    // The closest name writes another model (the "GeForce RTX 4060" inside "... RTX 4060 Ti"): a part of the
    // scanned model wins over it.
    const ComponentSpec *firstMatch = nullptr;
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        if (item.category != category || !matchesDetected(detected, item.name))
            continue;
        // Catalog order decides: the first matching part with the detected model returns at once.
        // Otherwise the first matching part of any model is kept as a fallback.
        if (!model.isEmpty() && modelOf(item.name.toLower()) == model)
            return &item;
        if (firstMatch == nullptr)
            firstMatch = &item;
    }
    // When no part has the detected model, the closest name is still preferred over the first
    // match, even if it writes another model.
    return closest != nullptr ? closest : firstMatch;
}

ComponentSpec detectedPartner(const ComponentSpec &detected) {
    QList<ComponentSpec> others;
    // Parts are excluded by name only, so D's own entry is left out.
    for (const ComponentSpec &item : ComponentCatalog::forCategory(detected.category)) {
        if (item.name != detected.name)
            others.append(item);
    }
    if (others.isEmpty())
        return detected;
    const int score = detected.benchmarkScore;
    // Parts at or above D's score sort before parts below it, and within each group by distance
    // from it. The stable sort keeps catalog order for equal distances. With a score of 10000, the
    // parts 9800, 10500 and 12000 put 10500 first.
    std::stable_sort(others.begin(), others.end(), [score](const ComponentSpec &a, const ComponentSpec &b) {
        const bool aBelow = a.benchmarkScore < score;
        const bool bBelow = b.benchmarkScore < score;
        if (aBelow != bBelow)
            return !aBelow;
        return std::abs(a.benchmarkScore - score) < std::abs(b.benchmarkScore - score);
    });
    return others.first();
}

} // namespace vyn
