/*
 * Checks the component comparison rules against the real catalog: benchmark headlines and ties,
 * per-metric winners with their percentage badges, which metric labels count as neutral, and how
 * scanned hardware names map back to catalog models. Fixtures are looked up by exact name with
 * part(), so a catalog entry that is missing under that name fails the test that needs it instead
 * of quietly comparing something else. Synthetic specs come from scored(), which keeps a real
 * processor's metrics and swaps only the name and the score, so the tie and insight cases vary the
 * benchmark number alone.
 */
#include "services/upgrades/component_comparison.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vyn;

namespace {

// Linear search of the catalog by exact name. Throwing rather than returning a default aborts the
// test with the missing name in the exception text.
const ComponentSpec &part(const QString &name) {
    for (const ComponentSpec &item : ComponentCatalog::items())
        if (item.name == name)
            return item;
    throw std::invalid_argument(name.toStdString());
}

ComponentSpec scored(const QString &name, int score) {
    // Starts from a real processor so the metric list stays complete, including the power value at
    // index 4 that the insights test edits. Only the name and the score differ.
    ComponentSpec spec = part(QStringLiteral("Ryzen 5 5600"));
    spec.name = name;
    spec.benchmarkScore = score;
    return spec;
}

// Converts UTF-8 literals so accented labels such as "NÚCLEOS" compare equal to the catalog's
// strings.
ComponentMetric metric(const char *label, const char *value) {
    return {QString::fromUtf8(label), QString::fromUtf8(value)};
}

} // namespace

TEST(BenchmarkComparison, HeadlineDifferenceAndTieOfCatalogPairs) {
    const BenchmarkComparison forward(part("Ryzen 5 5500"), part("Ryzen 5 5600"));
    const BenchmarkComparison swapped(part("Ryzen 5 5600"), part("Ryzen 5 5500"));
    // The difference is symmetric: swapping the sides changes neither the percentage nor the
    // headline, which names the faster part either way.
    EXPECT_NEAR(forward.difference(), 11.673, 0.001);
    EXPECT_DOUBLE_EQ(forward.difference(), swapped.difference());
    EXPECT_FALSE(forward.tied());
    EXPECT_EQ(forward.winner().name, "Ryzen 5 5600");
    // The headline rounds to one decimal with a comma separator, so 11.673 shows as 11,7.
    EXPECT_EQ(forward.headline(), "Ryzen 5 5600 é 11,7% mais rápido na média.");
    EXPECT_EQ(swapped.headline(), forward.headline());

    const BenchmarkComparison vCache(part("Ryzen 7 5700X"), part("Ryzen 7 5700X3D"));
    // The X3D part scores slightly lower in this pair, so the plain 5700X is named faster by 1,0%.
    // The explanation opens with the caveat about what CPU Mark measures.
    EXPECT_EQ(vCache.headline(), "Ryzen 7 5700X é 1,0% mais rápido na média.");
    EXPECT_TRUE(vCache.explanation().startsWith("CPU Mark mede desempenho geral e pode não representar"));

    // With the same part on both sides the pair is tied. The headline and the explanation both use
    // the same-part wording, and the insights speed line follows the tie.
    const BenchmarkComparison same(part("Ryzen 5 5600"), part("Ryzen 5 5600"));
    EXPECT_TRUE(same.tied());
    EXPECT_EQ(same.headline(), "Os dois têm o mesmo resultado médio.");
    EXPECT_EQ(same.explanation(), "Você selecionou a mesma peça nos dois lados.");
    EXPECT_EQ(comparisonInsights(same).speed, "Mesmo índice médio");

    // Graphics pairs get the graphics-average explanation, while processor pairs get the
    // general-performance one.
    EXPECT_TRUE(BenchmarkComparison(part("Radeon RX 6600"), part("Radeon RX 7600"))
                    .explanation()
                    .startsWith("É uma média gráfica geral"));
    EXPECT_TRUE(forward.explanation().startsWith("É uma média de desempenho geral."));
}

TEST(BenchmarkComparison, TieRuleOnTheWholeScores) {
    struct Case {
        int a, b;
        bool tied;
    };
    // The cases bracket the tie threshold. A 9-point gap on 20000 (0.045%) ties, while a 10-point
    // gap (0.05%) does not, in either order, and neither does 1 point on 2000 (also 0.05%). A
    // score below 1 on either side always ties, with a difference of 0.
    for (const Case c : {Case{20000, 20009, true}, Case{20000, 20010, false}, Case{20010, 20000, false},
                         Case{0, 20000, true}, Case{20000, 0, true}, Case{7, 7, true}, Case{2000, 2001, false}}) {
        const BenchmarkComparison comparison(scored("A", c.a), scored("B", c.b));
        EXPECT_EQ(comparison.tied(), c.tied) << c.a << " " << c.b;
        if (c.a < 1 || c.b < 1) {
            EXPECT_EQ(comparison.difference(), 0);
        }
    }
    // On an exact tie the left side is reported as the winner.
    EXPECT_EQ(BenchmarkComparison(scored("A", 5), scored("B", 5)).winner().name, "A");
}

TEST(MetricComparison, BetterSideBadgeAndStatesByCharacteristic) {
    struct Case {
        ComponentCategory category;
        ComponentMetric a, b;
        std::optional<ComparisonSide> side;
        std::optional<QString> label;
        MetricStates states;
    };
    using S = MetricState;
    const auto cpu = ComponentCategory::cpu;
    const auto gpu = ComponentCategory::gpu;
    const auto left = ComparisonSide::left;
    const auto right = ComparisonSide::right;
    // Lower-is-better badges divide the gap by the larger value (65 against 105 W gives 40/105 =
    // 38,1%; 550 against 650 W gives 100/650 = 15,4%). Higher-is-better badges divide it by the
    // smaller value (12 against 16 threads gives 4/12 = 33,3%; DDR4-3200 against DDR5-5200 gives
    // 2000/3200 = 62,5%). A 0 W value still wins as the lower one, with a 0,0% badge.
    const Case cases[] = {
        {cpu, metric("TDP PADRÃO", "65 W"), metric("TDP PADRÃO", "105 W"), left, "A · 38,1% MENOR", {S::winner, S::loser}},
        {cpu, metric("NÚCLEOS / THREADS", "6 / 12"), metric("NÚCLEOS / THREADS", "8 / 16"), right, "B · 33,3% MAIOR", {S::loser, S::winner}},
        {cpu, metric("CLOCK BASE / TURBO", "3,5 / 4,4 GHz"), metric("CLOCK BASE / TURBO", "3,7 / 4,6 GHz"), right, "B · 4,5% MAIOR", {S::loser, S::winner}},
        {cpu, metric("MEMÓRIA OFICIAL", "DDR4-3200"), metric("MEMÓRIA OFICIAL", "DDR5-5200"), right, "B · 62,5% MAIOR", {S::loser, S::winner}},
        {cpu, metric("MEMÓRIA OFICIAL", "DDR5-4800 / DDR4-3200"), metric("MEMÓRIA OFICIAL", "DDR4-3200"), left, "A · 50,0% MAIOR", {S::winner, S::loser}},
        {cpu, metric("CACHE L3", "16 MB"), metric("CACHE L3", "32 MB"), right, "B · 100,0% MAIOR", {S::loser, S::winner}},
        {cpu, metric("PCI EXPRESS", "PCIe 4.0"), metric("PCI EXPRESS", "PCIe 5.0"), {}, {}, {S::neutral, S::neutral}},
        {cpu, metric("TDP PADRÃO", "65 W"), metric("TDP PADRÃO", "65 W"), {}, {}, {S::tie, S::tie}},
        {cpu, metric("TDP PADRÃO", "65 W"), metric("TDP PADRÃO", "65,0 W"), {}, {}, {S::neutral, S::neutral}},
        {gpu, metric("CLOCK BOOST", "2,50 GHz"), metric("CLOCK BOOST", "2,60 GHz"), {}, {}, {S::neutral, S::neutral}},
        {gpu, metric("MEMÓRIA", "8 GB GDDR6"), metric("MEMÓRIA", "12 GB GDDR6"), right, "B · 50,0% MAIOR", {S::loser, S::winner}},
        {gpu, metric("FONTE RECOMENDADA", "550 W"), metric("FONTE RECOMENDADA", "650 W"), left, "A · 15,4% MENOR", {S::winner, S::loser}},
        {gpu, metric("POTÊNCIA DA PLACA", "0 W"), metric("POTÊNCIA DA PLACA", "115 W"), left, "A · 0,0% MENOR", {S::winner, S::loser}},
    };
    for (const Case &c : cases) {
        const MetricResult result = compareMetric(c.category, c.a, c.b);
        // Names the two values in the failure output so the failing row can be identified.
        SCOPED_TRACE(QString(c.a.value + " / " + c.b.value).toStdString());
        EXPECT_EQ(result.side, c.side);
        EXPECT_EQ(result.label, c.label);
        // lowerIsBetter is expected exactly when a badge exists and ends in MENOR. Rows with no
        // side must report it false.
        EXPECT_EQ(result.lowerIsBetter, c.label && c.label->endsWith("MENOR"));
        // Identical text marks both sides as tie. Text that differs but gives no side marks both
        // neutral, as with "65 W" against "65,0 W", and so do neutral labels.
        EXPECT_EQ(metricStates(c.a, c.b, result), c.states);
    }
}

TEST(MetricComparison, PreferenceOfEveryCatalogLabelAndTheNumberThatCounts) {
    // Walks every metric of every catalog item, so any label in the catalog must be classified.
    // Only PCI EXPRESS and, on graphics cards, the boost clock, memory interface and bus labels
    // are neutral.
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        for (const ComponentMetric &m : item.metrics) {
            const MetricPreference preference = metricPreference(item.category, m.label);
            const bool neutral = m.label == "PCI EXPRESS" ||
                                 (item.category == ComponentCategory::gpu &&
                                  (m.label == "CLOCK BOOST" || m.label == "INTERFACE DE MEMÓRIA" ||
                                   m.label == "BARRAMENTO"));
            EXPECT_EQ(preference == MetricPreference::neutral, neutral) << m.label.toStdString();
        }
    }
    // The lowercase "potência base" is still read as lower-is-better. "MEMÓRIA", which decides a
    // winner on graphics cards, is neutral for a processor, so preference depends on the category
    // as well as the label.
    EXPECT_EQ(metricPreference(ComponentCategory::cpu, "potência base"), MetricPreference::lower);
    EXPECT_EQ(metricPreference(ComponentCategory::cpu, "MEMÓRIA"), MetricPreference::neutral);
    // metricNumber picks the number that decides the comparison. That is the second value of a
    // pair (12 threads, 4.2 GHz turbo), the first speed of a memory list (4800 from "DDR5-4800 /
    // DDR4-3200") and the size before MB or GB. Text with no number gives nullopt.
    EXPECT_EQ(metricNumber("NÚCLEOS / THREADS", "6 / 12"), 12);
    EXPECT_EQ(metricNumber("CLOCK BASE / TURBO", "3,6 / 4,2 GHz"), 4.2);
    EXPECT_EQ(metricNumber("CACHE L3", "32 MB"), 32);
    EXPECT_EQ(metricNumber("MEMÓRIA OFICIAL", "DDR5-4800 / DDR4-3200"), 4800);
    EXPECT_EQ(metricNumber("MEMÓRIA", "8 GB GDDR6"), 8);
    EXPECT_EQ(metricNumber("PCI EXPRESS", "sem dados"), std::nullopt);
    // powerOf reads the declared watts of a part, which is 65 for this processor.
    EXPECT_EQ(powerOf(part("Ryzen 5 5600")), 65);
}

TEST(ComparisonInsights, SpeedPowerAndPriceLines) {
    // Equal declared power on both sides gives the equal-consumption line and sets powersEqual.
    // The price line is the fixed price-dependent text.
    const ComparisonInsights pair = comparisonInsights(BenchmarkComparison(part("Ryzen 5 5500"), part("Ryzen 5 5600")));
    EXPECT_EQ(pair.speed, "Ryzen 5 5600: +11,7%");
    EXPECT_EQ(pair.power, "Mesmo consumo declarado");
    EXPECT_TRUE(pair.powersEqual);
    EXPECT_EQ(pair.price, "Custo-benefício depende do preço atual");

    // Raising the copied spec's index-4 metric to 105 W makes a 40 W gap against the stock 65 W,
    // credited to the part that uses less.
    ComponentSpec hungry = scored("Quente", 1000);
    hungry.metrics[4].value = QStringLiteral("105 W");
    const ComparisonInsights power = comparisonInsights(BenchmarkComparison(hungry, part("Ryzen 5 5600")));
    EXPECT_EQ(power.power, "Ryzen 5 5600: 40 W a menos");
    EXPECT_FALSE(power.powersEqual);

    ComponentSpec silent = scored("Mudo", 1000);
    // Without that metric no power line is produced at all.
    silent.metrics.removeAt(4);
    EXPECT_EQ(comparisonInsights(BenchmarkComparison(silent, part("Ryzen 5 5600"))).power, std::nullopt);
}

TEST(DetectedPart, ScannedNamesTakeTheirOwnCatalogModel) {
    struct Case {
        ComponentCategory category;
        const char *detected;
        const char *expected; // nullptr: no catalog part
    };
    const auto cpu = ComponentCategory::cpu;
    const auto gpu = ComponentCategory::gpu;
    for (const Case c : {
             // Scanned names carry maker prefixes, (R)/(TM) marks, core-count suffixes and
             // repeated spaces, and must still land on the exact catalog model. The RTX 3060
             // report lands on its 12 GB entry. The i5-12400 without F, integrated graphics and
             // placeholder names land on none.
             Case{cpu, "Intel(R) Core(TM) i5-12400F", "Intel Core i5-12400F"},
             Case{cpu, "12th Gen Intel(R) Core(TM) i5-12400", nullptr},
             Case{cpu, "AMD Ryzen 5 5600 6-Core Processor", "Ryzen 5 5600"},
             Case{cpu, "AMD Ryzen 5 5600X 6-Core Processor", "Ryzen 5 5600X"},
             Case{cpu, "AMD Ryzen 7 5700X3D 8-Core Processor", "Ryzen 7 5700X3D"},
             Case{cpu, "Ryzen 7 5700X", "Ryzen 7 5700X"},
             Case{cpu, "Processador não identificado", nullptr},
             Case{gpu, "NVIDIA GeForce RTX 3060", "GeForce RTX 3060 12 GB"},
             Case{gpu, "NVIDIA GeForce RTX 4070 Ti SUPER", "GeForce RTX 4070 Ti SUPER"},
             Case{gpu, "NVIDIA   GeForce RTX 4070", "GeForce RTX 4070"},
             Case{gpu, "AMD Radeon RX 6600 XT", "Radeon RX 6600 XT"},
             Case{gpu, "Intel(R) UHD Graphics 630", nullptr},
             Case{gpu, "Não identificada", nullptr},
         }) {
        const ComponentSpec *found = detectedCatalogPart(c.category, QString::fromUtf8(c.detected));
        if (c.expected == nullptr)
            EXPECT_EQ(found, nullptr) << c.detected << " took " << (found ? found->name.toStdString() : "");
        else
            EXPECT_EQ(found ? found->name : QString(), QString::fromUtf8(c.expected)) << c.detected;
    }
    // matchesDetected is looser than detectedCatalogPart: it accepts the shorter 5600 for a 5600X
    // report, where the lookup above returns the 5600X itself. It still rejects the i5-12400
    // report for the i5-12400F.
    EXPECT_TRUE(matchesDetected("NVIDIA GeForce RTX 3060", "GeForce RTX 3060 12 GB"));
    EXPECT_TRUE(matchesDetected("AMD Ryzen 5 5600X 6-Core Processor", "Ryzen 5 5600"));
    EXPECT_FALSE(matchesDetected("12th Gen Intel(R) Core(TM) i5-12400", "Intel Core i5-12400F"));
}

// A catalog name without its memory size ("GeForce RTX 4060 Ti 8 GB" is the "GeForce RTX 4060 Ti").
QString withoutMemorySize(const QString &name) {
    // Only a trailing space, digits and " GB" are removed. A name without that ending comes back
    // unchanged.
    static const QRegularExpression size(QStringLiteral(" \\d+ GB$"));
    return QString(name).remove(size);
}

// How Windows reports a catalog part: with its maker in front (and the processor's core count after it) and
// without the memory size a graphics card name may carry.
QString reportedName(const ComponentSpec &item) {
    const QString name = withoutMemorySize(item.name);
    if (item.category == ComponentCategory::gpu) {
        if (name.startsWith(QStringLiteral("GeForce")))
            return QStringLiteral("NVIDIA ") + name;
        if (name.startsWith(QStringLiteral("Radeon")))
            return QStringLiteral("AMD ") + name;
        // Graphics names that are neither GeForce nor Radeon get the Intel Arc marks rewritten and
        // a " Graphics" suffix.
        return QString(name).replace(QStringLiteral("Intel Arc"), QStringLiteral("Intel(R) Arc(TM)")) +
               QStringLiteral(" Graphics");
    }
    // Every Ryzen gets the same " 8-Core Processor" suffix whatever its real core count, so the
    // lookup must succeed with that suffix on any of them.
    if (name.startsWith(QStringLiteral("Ryzen")))
        return QStringLiteral("AMD ") + name + QStringLiteral(" 8-Core Processor");
    return QString(name).replace(QStringLiteral("Intel Core"), QStringLiteral("Intel(R) Core(TM)"));
}

// Every processor and graphics card of the catalog, written as the scan reports it, comes back as itself (or,
// for a card sold with two memory sizes, as the first of them): never as a shorter name of another model.
TEST(DetectedPart, EveryCatalogPartAsWindowsReportsItIsItsOwnModel) {
    // Counting the parts keeps the test from passing with few or no parts exercised. More than 40
    // processors and cards must be checked.
    int checked = 0;
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        if (item.category != ComponentCategory::cpu && item.category != ComponentCategory::gpu)
            continue;
        const QString reported = reportedName(item);
        const ComponentSpec *found = detectedCatalogPart(item.category, reported);
        ASSERT_NE(found, nullptr) << reported.toStdString();
        // Both names lose their memory size before the comparison, so either memory variant of a
        // card satisfies this check.
        EXPECT_EQ(withoutMemorySize(found->name), withoutMemorySize(item.name)) << reported.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

TEST(DetectedPart, TiSuperXtAndX3dModelsAreNotTakenForTheShorterName) {
    struct Case {
        ComponentCategory category;
        const char *detected;
        const char *expected;
    };
    const auto cpu = ComponentCategory::cpu;
    const auto gpu = ComponentCategory::gpu;
    for (const Case c : {
             // Each report must resolve to the longer model name: Ti, SUPER, XT, XTX, X, X3D and G
             // variants never collapse to the base model. A Ti reported without a memory size
             // takes the catalog entry that carries one. A "Laptop GPU" suffix still maps to the
             // 4060.
             Case{gpu, "NVIDIA GeForce RTX 4060 Ti", "GeForce RTX 4060 Ti 8 GB"},
             Case{gpu, "NVIDIA GeForce RTX 5060 Ti", "GeForce RTX 5060 Ti 16 GB"},
             Case{gpu, "NVIDIA GeForce RTX 4060", "GeForce RTX 4060"},
             Case{gpu, "NVIDIA GeForce RTX 4060 Laptop GPU", "GeForce RTX 4060"},
             Case{gpu, "NVIDIA GeForce RTX 5060", "GeForce RTX 5060"},
             Case{gpu, "NVIDIA GeForce RTX 4070 Ti SUPER", "GeForce RTX 4070 Ti SUPER"},
             Case{gpu, "NVIDIA GeForce RTX 5070 Ti", "GeForce RTX 5070 Ti"},
             Case{gpu, "AMD Radeon RX 6600 XT", "Radeon RX 6600 XT"},
             Case{gpu, "AMD Radeon RX 7900 XTX", "Radeon RX 7900 XTX"},
             Case{gpu, "AMD Radeon RX 9070 XT", "Radeon RX 9070 XT"},
             Case{cpu, "AMD Ryzen 7 5700X3D 8-Core Processor", "Ryzen 7 5700X3D"},
             Case{cpu, "AMD Ryzen 5 5600X 6-Core Processor", "Ryzen 5 5600X"},
             Case{cpu, "AMD Ryzen 5 5600G with Radeon Graphics", "Ryzen 5 5600G"},
             Case{cpu, "AMD Ryzen 5 7600X 6-Core Processor", "Ryzen 5 7600X"},
         }) {
        const ComponentSpec *found = detectedCatalogPart(c.category, QString::fromUtf8(c.detected));
        EXPECT_EQ(found ? found->name : QString(), QString::fromUtf8(c.expected)) << c.detected;
    }
}

TEST(DetectedPart, PartnerIsTheNearestAtOrAboveElseBelow) {
    // The partner is the closest part at or above the given one. The 9950X3D and the RTX 5090 have
    // nothing returned above them and take the nearest below, which for the processor is an Intel
    // part.
    EXPECT_EQ(detectedPartner(part("Ryzen 5 5600")).name, "Ryzen 5 5600X");
    EXPECT_EQ(detectedPartner(part("Ryzen 9 9950X3D")).name, "Intel Core Ultra 7 265K");
    EXPECT_EQ(detectedPartner(part("GeForce RTX 5090")).name, "GeForce RTX 4090");
}
