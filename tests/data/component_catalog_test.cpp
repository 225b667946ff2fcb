#include "data/component_catalog.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <QUrl>

namespace vyn {
namespace {

QStringList namesOf(const QList<ComponentSpec> &items) {
    QStringList names;
    for (const ComponentSpec &item : items) {
        names << item.name;
    }
    return names;
}

QStringList valuesOf(const ComponentSpec &item) {
    QStringList values;
    for (const ComponentMetric &metric : item.metrics) {
        values << metric.value;
    }
    return values;
}

const ComponentSpec &itemAt(int position) {
    return ComponentCatalog::items().at(position - 1);
}

const ComponentSpec &itemNamed(const QString &name) {
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        if (item.name == name) {
            return item;
        }
    }
    throw std::runtime_error("no catalog item " + name.toStdString());
}

TEST(ComponentCatalog, HoldsNinetyTwoItemsAndReturnsTheSameListEveryTime) {
    EXPECT_EQ(ComponentCatalog::items().size(), 92);
    EXPECT_EQ(&ComponentCatalog::items(), &ComponentCatalog::items());
    EXPECT_EQ(ComponentCatalog::forCategory(ComponentCategory::cpu).size(), 49);
    EXPECT_EQ(ComponentCatalog::forCategory(ComponentCategory::gpu).size(), 43);
}

TEST(ComponentCatalog, CategoriesAlternateAtTheWrittenPositions) {
    // Positions 1-16 and 30-62 are processors, 17-29 and 63-92 graphics cards.
    for (int position = 1; position <= 92; ++position) {
        const bool cpu = position <= 16 || (position >= 30 && position <= 62);
        EXPECT_EQ(itemAt(position).category, cpu ? ComponentCategory::cpu : ComponentCategory::gpu)
            << "position " << position;
    }
    EXPECT_EQ(itemAt(16).name, "Intel Core i5-14600K");
    EXPECT_EQ(itemAt(17).name, "Radeon RX 6600");
    EXPECT_EQ(itemAt(29).name, "Radeon RX 7800 XT");
    EXPECT_EQ(itemAt(30).name, "Ryzen 5 5600G");
    EXPECT_EQ(itemAt(62).name, "AMD FX-6300");
    EXPECT_EQ(itemAt(63).name, "GeForce GTX 1050 Ti");
}

TEST(ComponentCatalog, ForCategoryKeepsCatalogOrder) {
    const QStringList cpus = namesOf(ComponentCatalog::forCategory(ComponentCategory::cpu));
    EXPECT_EQ(cpus.first(), "Ryzen 5 3600");
    EXPECT_EQ(cpus.at(15), "Intel Core i5-14600K");
    EXPECT_EQ(cpus.at(16), "Ryzen 5 5600G");
    EXPECT_EQ(cpus.last(), "AMD FX-6300");

    const QStringList gpus = namesOf(ComponentCatalog::forCategory(ComponentCategory::gpu));
    EXPECT_EQ(gpus.first(), "Radeon RX 6600");
    EXPECT_EQ(gpus.at(12), "Radeon RX 7800 XT");
    EXPECT_EQ(gpus.at(13), "GeForce GTX 1050 Ti");
    EXPECT_EQ(gpus.last(), "Radeon RX 9070 XT");
}

TEST(ComponentCatalog, EveryItemCarriesTheSixCaptionsOfItsCategory) {
    const QSet<int> totalCache = {6, 11, 12, 33, 38};
    const QSet<int> basePower = {7, 8, 13, 14, 15, 16};
    for (int position = 1; position <= 92; ++position) {
        const ComponentSpec &item = itemAt(position);
        QStringList captions;
        for (const ComponentMetric &metric : item.metrics) {
            captions << metric.label;
        }
        QStringList expected;
        if (item.category == ComponentCategory::cpu) {
            expected = {"NÚCLEOS / THREADS",
                        "CLOCK BASE / TURBO",
                        totalCache.contains(position) ? "CACHE TOTAL" : "CACHE L3",
                        "PCI EXPRESS",
                        basePower.contains(position) ? "TDP / POTÊNCIA BASE" : "TDP PADRÃO",
                        "MEMÓRIA OFICIAL"};
        } else {
            expected = {"MEMÓRIA",    "CLOCK BOOST",       "INTERFACE DE MEMÓRIA",
                        "BARRAMENTO", "POTÊNCIA DA PLACA", "FONTE RECOMENDADA"};
        }
        EXPECT_EQ(captions, expected) << "position " << position;
    }
}

TEST(ComponentCatalog, ScoresArePositiveAndUniqueWithinACategory) {
    for (const ComponentCategory category : {ComponentCategory::cpu, ComponentCategory::gpu}) {
        QSet<int> seen;
        for (const ComponentSpec &item : ComponentCatalog::forCategory(category)) {
            EXPECT_GT(item.benchmarkScore, 0) << item.name.toStdString();
            EXPECT_FALSE(seen.contains(item.benchmarkScore)) << item.name.toStdString();
            seen.insert(item.benchmarkScore);
        }
    }
}

TEST(ComponentCatalog, NamesAreUniqueAndVendorsFollowTheNames) {
    QSet<QString> names;
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        EXPECT_FALSE(names.contains(item.name)) << item.name.toStdString();
        names.insert(item.name);
        const QString expected = item.name.startsWith("Intel")     ? "Intel"
                                 : item.name.startsWith("GeForce") ? "NVIDIA"
                                                                   : "AMD";
        EXPECT_EQ(item.vendor, expected) << item.name.toStdString();
    }
}

TEST(ComponentCatalog, EveryLinkIsHttpsWithAHostAndBenchmarkLinksUseTheirPages) {
    QString cpuHost;
    QString gpuHost;
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        for (const QString &link : {item.officialUrl, item.benchmarkUrl}) {
            const QUrl url(link, QUrl::StrictMode);
            EXPECT_TRUE(url.isValid()) << link.toStdString();
            EXPECT_EQ(url.scheme(), "https") << link.toStdString();
            EXPECT_FALSE(url.host().isEmpty()) << link.toStdString();
            EXPECT_TRUE(url.userInfo().isEmpty()) << link.toStdString();
        }
        const QUrl bench(item.benchmarkUrl);
        if (item.category == ComponentCategory::cpu) {
            EXPECT_EQ(bench.path(), "/cpu.php") << item.name.toStdString();
            cpuHost = bench.host();
        } else {
            EXPECT_EQ(bench.path(), "/gpu.php") << item.name.toStdString();
            gpuHost = bench.host();
        }
    }
    EXPECT_NE(cpuHost, gpuHost);
}

TEST(ComponentCatalog, WrittenItemsKeepTheirFixedBenchmarkQueries) {
    const QList<std::pair<int, QString>> queries = {
        {1, "cpu=AMD+Ryzen+5+3600&id=3481"},
        {3, "id=4811"},
        {4, "cpu=AMD+Ryzen+5+5600X"},
        {7, "cpu=Intel+Core+i5-12400F&id=4681"},
        {16, "cpu=Intel+Core+i5-14600K&id=5720"},
        {19, "gpu=GeForce+RTX+3060+12GB&id=4345"},
        {24, "gpu=GeForce+RTX+4060+Ti&id=4827"},
        {29, "gpu=Radeon+RX+7800+XT&id=4917"},
    };
    for (const auto &[position, query] : queries) {
        EXPECT_EQ(QUrl(itemAt(position).benchmarkUrl).query(QUrl::FullyEncoded), query) << position;
    }
}

TEST(ComponentCatalog, BuiltItemsEncodeTheirNameAsTheBenchmarkQuery) {
    EXPECT_TRUE(itemNamed("Ryzen 5 5600G").benchmarkUrl.endsWith("/cpu.php?cpu=Ryzen+5+5600G"));
    EXPECT_TRUE(
        itemNamed("Intel Xeon E5-2670 v3").benchmarkUrl.endsWith("/cpu.php?cpu=Intel+Xeon+E5-2670+v3"));
    EXPECT_TRUE(itemNamed("GeForce RTX 5090").benchmarkUrl.endsWith("/gpu.php?gpu=GeForce+RTX+5090"));
    EXPECT_TRUE(
        itemNamed("Radeon RX 9060 XT 16 GB").benchmarkUrl.endsWith("/gpu.php?gpu=Radeon+RX+9060+XT+16+GB"));
}

struct RowCase {
    QString name;
    QString family;
    int score;
    QStringList values;
};

TEST(ComponentCatalog, WrittenAndBuiltRowsMatchFieldByField) {
    const QList<RowCase> rows = {
        RowCase{"Ryzen 5 3600",
                "AMD Zen 2 · AM4",
                17655,
                {"6 / 12", "3,6 / 4,2 GHz", "32 MB", "PCIe 4.0", "65 W", "DDR4-3200"}},
        RowCase{"Intel Core i5-13400F",
                "Intel Raptor Lake · LGA1700 · 6P + 4E · sem vídeo integrado",
                24901,
                {"10 / 16", "2,5 / 4,6 GHz", "20 MB", "PCIe 5.0 / 4.0", "65 W", "DDR5-4800 / DDR4-3200"}},
        RowCase{"Ryzen 7 9800X3D",
                "AMD Zen 5 · AM5 · 3D V-Cache",
                39931,
                {"8 / 16", "4,7 / 5,2 GHz", "104 MB", "PCIe 5.0", "120 W", "DDR5-5600"}},
        RowCase{"Intel Core Ultra 7 265K",
                "Intel Arrow Lake · LGA1851 · 8P + 12E",
                58590,
                {"20 / 20", "3,90 / 5,50 GHz", "30 MB", "PCIe 5.0 / 4.0", "125 W", "DDR5-6400"}},
        RowCase{"Intel Core i3-6100",
                "Intel Skylake · LGA1151 · 6ª geração · DDR4",
                4091,
                {"2 / 4", "3,70 / 3,70 GHz", "3 MB", "PCIe 3.0", "51 W", "DDR4-2133 / DDR3L-1600"}},
        RowCase{"AMD FX-6300",
                "AMD Piledriver · AM3+ · DDR3",
                4130,
                {"6 / 6", "3,50 / 4,10 GHz", "8 MB", "PCIe 2.0", "95 W", "DDR3-1866"}},
        RowCase{"Radeon RX 6750 XT",
                "AMD RDNA 2",
                20695,
                {"12 GB GDDR6", "Até 2600 MHz", "192-bit", "PCIe 4.0", "250 W", "650 W"}},
        RowCase{"GeForce RTX 4060 Ti 8 GB",
                "NVIDIA Ada Lovelace",
                22598,
                {"8 GB GDDR6", "2,54 GHz", "128-bit", "PCIe 4.0", "160 W", "550 W"}},
        RowCase{"GeForce GTX 1050 Ti",
                "NVIDIA Pascal",
                6365,
                {"4 GB GDDR5", "1,39 GHz", "128-bit", "PCIe 3.0", "75 W", "300 W"}},
        RowCase{"GeForce RTX 5090",
                "NVIDIA Blackwell",
                38985,
                {"32 GB GDDR7", "2,41 GHz", "512-bit", "PCIe 5.0", "575 W", "1000 W"}},
        RowCase{"Radeon RX 9070 XT",
                "AMD RDNA 4",
                26903,
                {"16 GB GDDR6", "2,97 GHz", "256-bit", "PCIe 5.0", "304 W", "750 W"}},
    };
    for (const RowCase &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const ComponentSpec &item = itemNamed(row.name);
        EXPECT_EQ(item.family, row.family);
        EXPECT_EQ(item.benchmarkScore, row.score);
        EXPECT_EQ(valuesOf(item), row.values);
    }
}

TEST(ComponentCatalog, ClockKeepsTwoDecimalsWithAComma) {
    EXPECT_EQ(ComponentCatalog::clock(3.9), "3,90");
    EXPECT_EQ(ComponentCatalog::clock(1.39), "1,39");
    EXPECT_EQ(ComponentCatalog::clock(3.4), "3,40");
    EXPECT_EQ(ComponentCatalog::clock(2.5), "2,50");
}

TEST(ComponentCatalog, CategoryLabelsAndTextForms) {
    EXPECT_EQ(label(ComponentCategory::cpu), "Processadores");
    EXPECT_EQ(label(ComponentCategory::gpu), "Placas de vídeo");
    EXPECT_EQ(toString(ComponentCategory::cpu), "ComponentCategory.cpu");
    EXPECT_EQ(toString(ComponentCategory::gpu), "ComponentCategory.gpu");
}

TEST(NameFolding, KeepsOnlyLettersDigitsAndSingleBlanks) {
    const QList<std::pair<QString, QString>> cases = {
        {"AMD Ryzen 5 5600X 6-Core Processor", "amd ryzen 5 5600x 6 core processor"},
        {"Não identificada", "n o identificada"},
        {"Intel(R) Core(TM) i5-12400F", "intel r core tm i5 12400f"},
        {"  RTX--4060 ", "rtx 4060"},
        {"(™) -- ®", ""},
        {"", ""},
        {"PLACA DE VÍDEO", "placa de v deo"},
    };
    for (const auto &[text, folded] : cases) {
        EXPECT_EQ(foldPartName(text), folded) << text.toStdString();
    }
}

} // namespace
} // namespace vyn
