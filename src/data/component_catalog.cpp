/*
 * Builds a fixed catalog of 92 processor and graphics card entries on first use and serves it
 * whole or filtered by category. Every entry passes through cpuItem or gpuItem, which fix the six
 * metric captions and their order for its category. The literal helpers take metric texts as
 * written plus a ready-made benchmark query. The desktop helpers format numbers into those texts
 * and derive the benchmark query from the name. Vendor page links come from small URL builders,
 * some of which turn a part name into a path through foldPartName.
 */
#include "data/component_catalog.h"

#include <QRegularExpression>
#include <QUrl>

namespace vyn {

namespace {

// Base of every processor benchmark link; literal queries are appended directly after it, so they
// must begin with a slash.
const QString cpuBenchmarkSite = QStringLiteral("https://www.cpubenchmark.net");
// Same role for graphics card benchmark links.
const QString gpuBenchmarkSite = QStringLiteral("https://www.videocardbenchmark.net");

// Form encoding of a query value: a blank becomes "+", everything outside the unreserved set is
// percent-encoded.
QString formComponent(const QString &value) {
    // Example: "Model 5 A-1" percent-encodes to "Model%205%20A-1" and then becomes "Model+5+A-1".
    // Letters, digits, hyphen, dot, underscore and tilde pass through toPercentEncoding unchanged.
    // A literal "%20" in the input cannot be mistaken for a blank, because its percent sign is
    // first encoded as "%25".
    return QString::fromLatin1(QUrl::toPercentEncoding(value).replace("%20", "+"));
}

QString slug(const QString &name) {
    // Example: "Model 7600 XT" folds to "model 7600 xt" and becomes "model-7600-xt". Because
    // foldPartName keeps only ASCII letters and digits, any run of punctuation or blanks becomes a
    // single hyphen, and an accented letter splits a word in two.
    return foldPartName(name).replace(u' ', u'-');
}

// "5000" for "Ryzen 5 5600", "7000" for "Radeon RX 7600 XT".
QString seriesOf(const QString &name) {
    // Compiled once. \b requires the four digits to start a word, so "Model 5600" matches "5600"
    // and captures "5", while digits glued to a letter, as in "x5600", do not match there. In a
    // longer digit run only the first four digits are taken, so "12400" captures "1".
    static const QRegularExpression model(QStringLiteral("\\b(\\d)\\d{3}"));
    // With no four-digit run the capture is empty and the result is just "000", which still yields
    // a page path.
    return model.match(name).captured(1) + QStringLiteral("000");
}

QString ryzenPage(const QString &name) {
    // The path joins the series folder, "-series/", a fixed vendor prefix, the slug and ".html":
    // for "Model 5600" the folder is "5000-series" and the file name ends in "model-5600.html".
    return QStringLiteral("https://www.amd.com/en/products/processors/desktops/ryzen/") + seriesOf(name) +
           QStringLiteral("-series/amd-") + slug(name) + QStringLiteral(".html");
}

QString radeonPage(const QString &name) {
    // Same construction on the graphics page tree, so "Model 7600 XT" lands under "7000-series"
    // with slug "model-7600-xt".
    return QStringLiteral("https://www.amd.com/en/products/graphics/desktops/radeon/") + seriesOf(name) +
           QStringLiteral("-series/amd-") + slug(name) + QStringLiteral(".html");
}

// AMD's desktop processor overview, for the parts older than its per-model pages.
QString amdProcessorChart() {
    // One fixed page; in this catalog it serves the single processor entry that has no per-model
    // page built.
    return QStringLiteral("https://www.amd.com/en/products/processors/desktops/ryzen.html");
}

// Intel's brand pages, by tier: core/i3.html, core/i5.html, core-ultra.html, xeon.html.
QString intelPage(const QString &tier) {
    // tier is used as a path fragment and may contain a slash, so "core/i5" yields a page one
    // folder deeper than "xeon".
    return QStringLiteral("https://www.intel.com/content/www/us/en/products/details/processors/") + tier +
           QStringLiteral(".html");
}

// NVIDIA's series pages ("50-series/") and its comparison chart ("compare/") for the older generations.
QString geforcePage(const QString &page) {
    // The trailing slash is added here, so callers pass the bare folder name such as "compare".
    return QStringLiteral("https://www.nvidia.com/en-us/geforce/graphics-cards/") + page +
           QStringLiteral("/");
}

// Chooses the cache row caption: total prints "CACHE TOTAL", l3 prints "CACHE L3"; only the
// caption changes, and the value text is shown as given.
enum class CacheCaption { l3, total };
// Chooses the power row caption: base prints "TDP / POTÊNCIA BASE", standard prints "TDP PADRÃO".
// desktopCpu always picks standard, so only literal entries can show the base caption.
enum class PowerCaption { standard, base };

// Every processor entry ends here, so each has the same six metric rows in the same order: cores
// and threads, clocks, cache, PCI Express, power, memory. The parameter order differs from
// ComponentSpec's field order; the reordering happens in the initializer below.
ComponentSpec cpuItem(const QString &name, const QString &family, int score, const QString &coresThreads,
                      const QString &clocks, const QString &cache, const QString &pcie, const QString &tdp,
                      const QString &memory, CacheCaption cacheCaption, PowerCaption powerCaption,
                      const QString &vendor, const QString &officialUrl, const QString &benchmarkUrl) {
    // Brace initialization follows ComponentSpec's member declaration order (category, name,
    // family, metrics, vendor, page, score, benchmark link), so a change to that member order
    // would misplace same-typed values such as the two links without a compile error.
    return ComponentSpec{
        ComponentCategory::cpu,
        name,
        family,
        {
            {QStringLiteral("NÚCLEOS / THREADS"), coresThreads},
            {QStringLiteral("CLOCK BASE / TURBO"), clocks},
            {cacheCaption == CacheCaption::total ? QStringLiteral("CACHE TOTAL") : QStringLiteral("CACHE L3"),
             cache},
            {QStringLiteral("PCI EXPRESS"), pcie},
            {powerCaption == PowerCaption::base ? QStringLiteral("TDP / POTÊNCIA BASE")
                                                : QStringLiteral("TDP PADRÃO"),
             tdp},
            {QStringLiteral("MEMÓRIA OFICIAL"), memory},
        },
        vendor,
        officialUrl,
        score,
        benchmarkUrl,
    };
}

// Graphics counterpart of cpuItem, with its own six captions in a fixed order: memory, boost
// clock, memory interface, bus, board power and recommended supply.
ComponentSpec gpuItem(const QString &name, const QString &family, int score, const QString &memory,
                      const QString &boost, const QString &bus, const QString &pcie,
                      const QString &boardPower, const QString &supply, const QString &vendor,
                      const QString &officialUrl, const QString &benchmarkUrl) {
    // Same member order as in cpuItem, with the category set to gpu.
    return ComponentSpec{
        ComponentCategory::gpu,
        name,
        family,
        {
            {QStringLiteral("MEMÓRIA"), memory},
            {QStringLiteral("CLOCK BOOST"), boost},
            {QStringLiteral("INTERFACE DE MEMÓRIA"), bus},
            {QStringLiteral("BARRAMENTO"), pcie},
            {QStringLiteral("POTÊNCIA DA PLACA"), boardPower},
            {QStringLiteral("FONTE RECOMENDADA"), supply},
        },
        vendor,
        officialUrl,
        score,
        benchmarkUrl,
    };
}

// A processor written out with literal metric texts and a fixed benchmark query.
ComponentSpec literalCpu(const QString &name, const QString &family, int score, const QString &coresThreads,
                         const QString &clocks, const QString &cache, const QString &pcie, const QString &tdp,
                         const QString &memory, CacheCaption cacheCaption, PowerCaption powerCaption,
                         const QString &vendor, const QString &officialUrl, const char *benchmarkQuery) {
    // benchmarkQuery is appended as Latin-1 text without encoding, so it must already be a valid,
    // encoded query; unlike desktopCpu it is not derived from the name and may carry extra
    // parameters.
    return cpuItem(name, family, score, coresThreads, clocks, cache, pcie, tdp, memory, cacheCaption,
                   powerCaption, vendor, officialUrl, cpuBenchmarkSite + QLatin1String(benchmarkQuery));
}

ComponentSpec literalGpu(const QString &name, const QString &family, int score, const QString &memory,
                         const QString &boost, const QString &bus, const QString &pcie,
                         const QString &boardPower, const QString &supply, const QString &vendor,
                         const QString &officialUrl, const char *benchmarkQuery) {
    // Same rule as literalCpu: the query text goes into the link exactly as written.
    return gpuItem(name, family, score, memory, boost, bus, pcie, boardPower, supply, vendor, officialUrl,
                   gpuBenchmarkSite + QLatin1String(benchmarkQuery));
}

// Arguments in the order the catalog is written: score, cache MB, cores, family, memory, name, base GHz,
// turbo GHz, PCI Express, vendor, vendor page, TDP W, threads, total-cache caption.
ComponentSpec desktopCpu(int score, int cacheMb, int cores, const QString &family, const QString &memory,
                         const QString &name, double baseGhz, double turboGhz, const QString &pcie,
                         const QString &vendor, const QString &officialUrl, int tdpW, int threads,
                         bool totalCache = false) {
    // Worked example with cores 6, threads 12, base 3.90, turbo 4.40, cache 16, TDP 65 and name
    // "Model 5600G": the rows read "6 / 12", "3,90 / 4,40 GHz", "16 MB" and "65 W". The benchmark
    // link is the site plus "/cpu.php?cpu=Model+5600G". Clocks always show two decimals here,
    // while literal entries may write one, as in "3,6 / 4,2 GHz". totalCache switches only the
    // cache caption.
    return cpuItem(
        name, family, score, QString::number(cores) + QStringLiteral(" / ") + QString::number(threads),
        ComponentCatalog::clock(baseGhz) + QStringLiteral(" / ") + ComponentCatalog::clock(turboGhz) +
            QStringLiteral(" GHz"),
        QString::number(cacheMb) + QStringLiteral(" MB"), pcie, QString::number(tdpW) + QStringLiteral(" W"),
        memory, totalCache ? CacheCaption::total : CacheCaption::l3, PowerCaption::standard, vendor,
        officialUrl, cpuBenchmarkSite + QStringLiteral("/cpu.php?cpu=") + formComponent(name));
}

// Arguments in the order the catalog is written: score, board power W, family, memory, bus bits, name, boost
// GHz, PCI Express, recommended supply W, vendor, vendor page.
ComponentSpec desktopGpu(int score, int boardPowerW, const QString &family, const QString &memory,
                         int busBits, const QString &name, double boostGhz, const QString &pcie, int supplyW,
                         const QString &vendor, const QString &officialUrl) {
    // Worked example with boost 2.50, bus 128, board power 145 and supply 550: the rows read "2,50
    // GHz", "128-bit", "145 W" and "550 W". memory and pcie pass through unchanged, and the
    // benchmark query is the encoded name after "/gpu.php?gpu=".
    return gpuItem(name, family, score, memory, ComponentCatalog::clock(boostGhz) + QStringLiteral(" GHz"),
                   QString::number(busBits) + QStringLiteral("-bit"), pcie,
                   QString::number(boardPowerW) + QStringLiteral(" W"),
                   QString::number(supplyW) + QStringLiteral(" W"), vendor, officialUrl,
                   gpuBenchmarkSite + QStringLiteral("/gpu.php?gpu=") + formComponent(name));
}

// Builds the whole catalog in display order: 16 written-out processors, 13 written-out graphics
// cards, 33 built processors, then 30 built graphics cards, 92 in all. The two categories
// therefore alternate in blocks; forCategory keeps this order within a category. The local texts
// below are shared by many entries, so editing one reaches all of them.
QList<ComponentSpec> buildItems() {
    const QString amd = QStringLiteral("AMD");
    const QString intel = QStringLiteral("Intel");
    const QString nvidia = QStringLiteral("NVIDIA");
    // Short aliases, so each entry line can name captions without the enum prefixes.
    const auto l3 = CacheCaption::l3;
    const auto total = CacheCaption::total;
    const auto tdp = PowerCaption::standard;
    const auto base = PowerCaption::base;
    // Memory texts reused by several entries; lga1700Memory lists two memory types in one row.
    const QString ddr4 = QStringLiteral("DDR4-3200");
    const QString lga1700Memory = QStringLiteral("DDR5-4800 / DDR4-3200");
    // PCI Express texts; pcie54 puts two generations in one row.
    const QString pcie3 = QStringLiteral("PCIe 3.0");
    const QString pcie4 = QStringLiteral("PCIe 4.0");
    const QString pcie5 = QStringLiteral("PCIe 5.0");
    const QString pcie54 = QStringLiteral("PCIe 5.0 / 4.0");
    // Tier page links, each built once here and reused by every entry of that tier.
    const QString i3 = intelPage(QStringLiteral("core/i3"));
    const QString i5 = intelPage(QStringLiteral("core/i5"));
    const QString i7 = intelPage(QStringLiteral("core/i7"));
    const QString ultra = intelPage(QStringLiteral("core-ultra"));
    const QString xeon = intelPage(QStringLiteral("xeon"));
    // Series and comparison page links for graphics entries; geforceChart is used by the entries
    // here that have no series link.
    const QString rtx50 = geforcePage(QStringLiteral("50-series"));
    const QString rtx40 = geforcePage(QStringLiteral("40-series"));
    const QString rtx30 = geforcePage(QStringLiteral("30-series"));
    const QString geforceChart = geforcePage(QStringLiteral("compare"));

    QList<ComponentSpec> items;
    // Matches the 92 entries below. The reserve only avoids reallocation, so a different count
    // still works, but it should be kept in step.
    items.reserve(92);

    // 1-16: processors written out in full.
    items << literalCpu(QStringLiteral("Ryzen 5 3600"), QStringLiteral("AMD Zen 2 · AM4"), 17655,
                        QStringLiteral("6 / 12"), QStringLiteral("3,6 / 4,2 GHz"), QStringLiteral("32 MB"),
                        pcie4, QStringLiteral("65 W"), ddr4, l3, tdp, amd,
                        ryzenPage(QStringLiteral("Ryzen 5 3600")), "/cpu.php?cpu=AMD+Ryzen+5+3600&id=3481")
          << literalCpu(QStringLiteral("Ryzen 5 5500"), QStringLiteral("AMD Zen 3 · AM4"), 19249,
                        QStringLiteral("6 / 12"), QStringLiteral("3,6 / 4,2 GHz"), QStringLiteral("16 MB"),
                        pcie3, QStringLiteral("65 W"), ddr4, l3, tdp, amd,
                        ryzenPage(QStringLiteral("Ryzen 5 5500")), "/cpu.php?cpu=AMD+Ryzen+5+5500&id=4807")
          << literalCpu(QStringLiteral("Ryzen 5 5600"), QStringLiteral("AMD Zen 3 · AM4"), 21496,
                        QStringLiteral("6 / 12"), QStringLiteral("3,5 / 4,4 GHz"), QStringLiteral("32 MB"),
                        pcie4, QStringLiteral("65 W"), ddr4, l3, tdp, amd,
                        ryzenPage(QStringLiteral("Ryzen 5 5600")), "/cpu.php?id=4811")
          << literalCpu(QStringLiteral("Ryzen 5 5600X"), QStringLiteral("AMD Zen 3 · AM4"), 21824,
                        QStringLiteral("6 / 12"), QStringLiteral("3,7 / 4,6 GHz"), QStringLiteral("32 MB"),
                        pcie4, QStringLiteral("65 W"), ddr4, l3, tdp, amd,
                        ryzenPage(QStringLiteral("Ryzen 5 5600X")), "/cpu.php?cpu=AMD+Ryzen+5+5600X")
          << literalCpu(QStringLiteral("Ryzen 7 5700X"), QStringLiteral("AMD Zen 3 · AM4"), 26561,
                        QStringLiteral("8 / 16"), QStringLiteral("3,4 / 4,6 GHz"), QStringLiteral("32 MB"),
                        pcie4, QStringLiteral("65 W"), ddr4, l3, tdp, amd,
                        ryzenPage(QStringLiteral("Ryzen 7 5700X")), "/cpu.php?cpu=AMD+Ryzen+7+5700X")
          << literalCpu(QStringLiteral("Ryzen 7 5700X3D"), QStringLiteral("AMD Zen 3 · AM4 · 3D V-Cache"),
                        26302, QStringLiteral("8 / 16"), QStringLiteral("3,0 / 4,1 GHz"),
                        QStringLiteral("100 MB"), pcie4, QStringLiteral("105 W"), ddr4, total, tdp, amd,
                        ryzenPage(QStringLiteral("Ryzen 7 5700X3D")), "/cpu.php?cpu=AMD+Ryzen+7+5700X3D")
          << literalCpu(QStringLiteral("Intel Core i5-12400F"),
                        QStringLiteral("Intel Alder Lake · LGA1700 · sem vídeo integrado"), 19553,
                        QStringLiteral("6 / 12"), QStringLiteral("2,5 / 4,4 GHz"), QStringLiteral("18 MB"),
                        pcie54, QStringLiteral("65 W"), lga1700Memory, l3, base, intel, i5,
                        "/cpu.php?cpu=Intel+Core+i5-12400F&id=4681")
          << literalCpu(QStringLiteral("Intel Core i5-13400F"),
                        QStringLiteral("Intel Raptor Lake · LGA1700 · 6P + 4E · sem vídeo integrado"), 24901,
                        QStringLiteral("10 / 16"), QStringLiteral("2,5 / 4,6 GHz"), QStringLiteral("20 MB"),
                        pcie54, QStringLiteral("65 W"), lga1700Memory, l3, base, intel, i5,
                        "/cpu.php?cpu=Intel+Core+i5-13400F&id=5166")
          << literalCpu(QStringLiteral("Ryzen 5 7500F"),
                        QStringLiteral("AMD Zen 4 · AM5 · sem vídeo integrado"), 26532,
                        QStringLiteral("6 / 12"), QStringLiteral("3,7 / 5,0 GHz"), QStringLiteral("32 MB"),
                        pcie5, QStringLiteral("65 W"), QStringLiteral("DDR5-5200"), l3, tdp, amd,
                        ryzenPage(QStringLiteral("Ryzen 5 7500F")), "/cpu.php?cpu=AMD+Ryzen+5+7500F&id=5648")
          << literalCpu(QStringLiteral("Ryzen 5 9600X"), QStringLiteral("AMD Zen 5 · AM5"), 30081,
                        QStringLiteral("6 / 12"), QStringLiteral("3,9 / 5,4 GHz"), QStringLiteral("32 MB"),
                        pcie5, QStringLiteral("65 W"), QStringLiteral("DDR5-5600"), l3, tdp, amd,
                        ryzenPage(QStringLiteral("Ryzen 5 9600X")), "/cpu.php?cpu=AMD+Ryzen+5+9600X&id=6199")
          << literalCpu(QStringLiteral("Ryzen 7 7800X3D"), QStringLiteral("AMD Zen 4 · AM5 · 3D V-Cache"),
                        34285, QStringLiteral("8 / 16"), QStringLiteral("4,2 / 5,0 GHz"),
                        QStringLiteral("104 MB"), pcie5, QStringLiteral("120 W"), QStringLiteral("DDR5-5200"),
                        total, tdp, amd, ryzenPage(QStringLiteral("Ryzen 7 7800X3D")),
                        "/cpu.php?cpu=AMD+Ryzen+7+7800X3D&id=5299")
          << literalCpu(QStringLiteral("Ryzen 7 9800X3D"), QStringLiteral("AMD Zen 5 · AM5 · 3D V-Cache"),
                        39931, QStringLiteral("8 / 16"), QStringLiteral("4,7 / 5,2 GHz"),
                        QStringLiteral("104 MB"), pcie5, QStringLiteral("120 W"), QStringLiteral("DDR5-5600"),
                        total, tdp, amd, ryzenPage(QStringLiteral("Ryzen 7 9800X3D")),
                        "/cpu.php?cpu=AMD+Ryzen+7+9800X3D&id=6344")
          << literalCpu(QStringLiteral("Intel Core i3-12100F"),
                        QStringLiteral("Intel Alder Lake · LGA1700 · sem vídeo integrado"), 13954,
                        QStringLiteral("4 / 8"), QStringLiteral("3,3 / 4,3 GHz"), QStringLiteral("12 MB"),
                        pcie54, QStringLiteral("58 W"), lga1700Memory, l3, base, intel, i3,
                        "/cpu.php?cpu=Intel+Core+i3-12100F&id=4670")
          << literalCpu(QStringLiteral("Intel Core i5-12600K"),
                        QStringLiteral("Intel Alder Lake · LGA1700 · 6P + 4E"), 27512,
                        QStringLiteral("10 / 16"), QStringLiteral("3,7 / 4,9 GHz"), QStringLiteral("20 MB"),
                        pcie54, QStringLiteral("125 W"), lga1700Memory, l3, base, intel, i5,
                        "/cpu.php?cpu=Intel+Core+i5-12600K&id=4603")
          << literalCpu(QStringLiteral("Intel Core i5-14400F"),
                        QStringLiteral("Intel Raptor Lake Refresh · LGA1700 · 6P + 4E"), 25565,
                        QStringLiteral("10 / 16"), QStringLiteral("2,5 / 4,7 GHz"), QStringLiteral("20 MB"),
                        pcie54, QStringLiteral("65 W"), lga1700Memory, l3, base, intel, i5,
                        "/cpu.php?cpu=Intel+Core+i5-14400F&id=5837")
          << literalCpu(QStringLiteral("Intel Core i5-14600K"),
                        QStringLiteral("Intel Raptor Lake Refresh · LGA1700 · 6P + 8E"), 38458,
                        QStringLiteral("14 / 20"), QStringLiteral("3,5 / 5,3 GHz"), QStringLiteral("24 MB"),
                        pcie54, QStringLiteral("125 W"), QStringLiteral("DDR5-5600 / DDR4-3200"), l3, base,
                        intel, i5, "/cpu.php?cpu=Intel+Core+i5-14600K&id=5720");

    // 17-29: graphics cards written out in full.
    items << literalGpu(QStringLiteral("Radeon RX 6600"), QStringLiteral("AMD RDNA 2"), 15051,
                        QStringLiteral("8 GB GDDR6"), QStringLiteral("Até 2491 MHz"),
                        QStringLiteral("128-bit"), pcie4, QStringLiteral("132 W"), QStringLiteral("450 W"),
                        amd, radeonPage(QStringLiteral("Radeon RX 6600")),
                        "/gpu.php?gpu=Radeon+RX+6600&id=4465")
          << literalGpu(QStringLiteral("Radeon RX 7600"), QStringLiteral("AMD RDNA 3"), 16445,
                        QStringLiteral("8 GB GDDR6"), QStringLiteral("Até 2655 MHz"),
                        QStringLiteral("128-bit"), pcie4, QStringLiteral("165 W"), QStringLiteral("550 W"),
                        amd, radeonPage(QStringLiteral("Radeon RX 7600")),
                        "/gpu.php?gpu=Radeon+RX+7600&id=4832")
          << literalGpu(QStringLiteral("GeForce RTX 3060 12 GB"), QStringLiteral("NVIDIA Ampere"), 16710,
                        QStringLiteral("12 GB GDDR6"), QStringLiteral("1,78 GHz"), QStringLiteral("192-bit"),
                        pcie4, QStringLiteral("170 W"), QStringLiteral("550 W"), nvidia, rtx30,
                        "/gpu.php?gpu=GeForce+RTX+3060+12GB&id=4345")
          << literalGpu(QStringLiteral("GeForce RTX 4060"), QStringLiteral("NVIDIA Ada Lovelace"), 19488,
                        QStringLiteral("8 GB GDDR6"), QStringLiteral("2,46 GHz"), QStringLiteral("128-bit"),
                        pcie4, QStringLiteral("115 W"), QStringLiteral("550 W"), nvidia, rtx40,
                        "/gpu.php?gpu=GeForce+RTX+4060&id=4850")
          << literalGpu(QStringLiteral("GeForce GTX 1660 SUPER"), QStringLiteral("NVIDIA Turing"), 12662,
                        QStringLiteral("6 GB GDDR6"), QStringLiteral("1,79 GHz"), QStringLiteral("192-bit"),
                        pcie3, QStringLiteral("125 W"), QStringLiteral("450 W"), nvidia, geforceChart,
                        "/gpu.php?gpu=GeForce+GTX+1660+SUPER&id=4159")
          << literalGpu(QStringLiteral("GeForce RTX 2060"), QStringLiteral("NVIDIA Turing"), 14078,
                        QStringLiteral("6 GB GDDR6"), QStringLiteral("1,68 GHz"), QStringLiteral("192-bit"),
                        pcie3, QStringLiteral("160 W"), QStringLiteral("500 W"), nvidia, geforceChart,
                        "/gpu.php?gpu=GeForce+RTX+2060&id=4037")
          << literalGpu(QStringLiteral("GeForce RTX 3060 Ti"), QStringLiteral("NVIDIA Ampere"), 20230,
                        QStringLiteral("8 GB GDDR6"), QStringLiteral("1,67 GHz"), QStringLiteral("256-bit"),
                        pcie4, QStringLiteral("200 W"), QStringLiteral("600 W"), nvidia, rtx30,
                        "/gpu.php?gpu=GeForce+RTX+3060+Ti&id=4318")
          << literalGpu(QStringLiteral("GeForce RTX 4060 Ti 8 GB"), QStringLiteral("NVIDIA Ada Lovelace"),
                        22598, QStringLiteral("8 GB GDDR6"), QStringLiteral("2,54 GHz"),
                        QStringLiteral("128-bit"), pcie4, QStringLiteral("160 W"), QStringLiteral("550 W"),
                        nvidia, rtx40, "/gpu.php?gpu=GeForce+RTX+4060+Ti&id=4827")
          << literalGpu(QStringLiteral("GeForce RTX 4070 SUPER"), QStringLiteral("NVIDIA Ada Lovelace"),
                        29948, QStringLiteral("12 GB GDDR6X"), QStringLiteral("2,48 GHz"),
                        QStringLiteral("192-bit"), pcie4, QStringLiteral("220 W"), QStringLiteral("650 W"),
                        nvidia, rtx40, "/gpu.php?gpu=GeForce+RTX+4070+SUPER&id=4973")
          << literalGpu(QStringLiteral("Radeon RX 6650 XT"), QStringLiteral("AMD RDNA 2"), 17110,
                        QStringLiteral("8 GB GDDR6"), QStringLiteral("Até 2635 MHz"),
                        QStringLiteral("128-bit"), pcie4, QStringLiteral("180 W"), QStringLiteral("500 W"),
                        amd, radeonPage(QStringLiteral("Radeon RX 6650 XT")),
                        "/gpu.php?gpu=Radeon+RX+6650+XT&id=4541")
          << literalGpu(QStringLiteral("Radeon RX 6750 XT"), QStringLiteral("AMD RDNA 2"), 20695,
                        QStringLiteral("12 GB GDDR6"), QStringLiteral("Até 2600 MHz"),
                        QStringLiteral("192-bit"), pcie4, QStringLiteral("250 W"), QStringLiteral("650 W"),
                        amd, radeonPage(QStringLiteral("Radeon RX 6750 XT")),
                        "/gpu.php?gpu=Radeon+RX+6750+XT&id=4543")
          << literalGpu(QStringLiteral("Radeon RX 7700 XT"), QStringLiteral("AMD RDNA 3"), 22758,
                        QStringLiteral("12 GB GDDR6"), QStringLiteral("Até 2544 MHz"),
                        QStringLiteral("192-bit"), pcie4, QStringLiteral("245 W"), QStringLiteral("700 W"),
                        amd, radeonPage(QStringLiteral("Radeon RX 7700 XT")),
                        "/gpu.php?gpu=Radeon+RX+7700+XT&id=4919")
          << literalGpu(QStringLiteral("Radeon RX 7800 XT"), QStringLiteral("AMD RDNA 3"), 24447,
                        QStringLiteral("16 GB GDDR6"), QStringLiteral("Até 2430 MHz"),
                        QStringLiteral("256-bit"), pcie4, QStringLiteral("263 W"), QStringLiteral("700 W"),
                        amd, radeonPage(QStringLiteral("Radeon RX 7800 XT")),
                        "/gpu.php?gpu=Radeon+RX+7800+XT&id=4917");

    // 30-62: processors made by the builder.
    const auto ryzen = [](const char *name) {
        // Takes a plain char pointer so entry lines can pass literals. The name must be Latin-1
        // and should match the entry's name, because the page slug comes from this argument alone.
        return ryzenPage(QLatin1String(name));
    };
    // Each entry writes its name twice, once as the display name and once for the page link, and
    // its benchmark link comes from the display name; editing one copy does not update the other.
    items << desktopCpu(19630, 16, 6, QStringLiteral("AMD Zen 3 · AM4 · Radeon integrada"), ddr4,
                        QStringLiteral("Ryzen 5 5600G"), 3.90, 4.40, pcie3, amd, ryzen("Ryzen 5 5600G"), 65,
                        12)
          << desktopCpu(20127, 16, 6, QStringLiteral("AMD Zen 3 · AM4 · Radeon integrada"), ddr4,
                        QStringLiteral("Ryzen 5 5600GT"), 3.60, 4.60, pcie3, amd, ryzen("Ryzen 5 5600GT"), 65,
                        12)
          << desktopCpu(24228, 16, 8, QStringLiteral("AMD Zen 3 · AM4 · Radeon integrada"), ddr4,
                        QStringLiteral("Ryzen 7 5700G"), 3.80, 4.60, pcie3, amd, ryzen("Ryzen 7 5700G"), 65,
                        16)
          << desktopCpu(28288, 100, 8, QStringLiteral("AMD Zen 3 · AM4 · 3D V-Cache"), ddr4,
                        QStringLiteral("Ryzen 7 5800X3D"), 3.40, 4.50, pcie4, amd, ryzen("Ryzen 7 5800X3D"),
                        105, 16, true)
          << desktopCpu(26969, 32, 6, QStringLiteral("AMD Zen 4 · AM5"), QStringLiteral("DDR5-5200"),
                        QStringLiteral("Ryzen 5 7600"), 3.80, 5.10, pcie5, amd, ryzen("Ryzen 5 7600"), 65, 12)
          << desktopCpu(28277, 32, 6, QStringLiteral("AMD Zen 4 · AM5"), QStringLiteral("DDR5-5200"),
                        QStringLiteral("Ryzen 5 7600X"), 4.70, 5.30, pcie5, amd, ryzen("Ryzen 5 7600X"), 105,
                        12)
          << desktopCpu(35489, 32, 8, QStringLiteral("AMD Zen 4 · AM5"), QStringLiteral("DDR5-5200"),
                        QStringLiteral("Ryzen 7 7700X"), 4.50, 5.40, pcie5, amd, ryzen("Ryzen 7 7700X"), 105,
                        16)
          << desktopCpu(36958, 32, 8, QStringLiteral("AMD Zen 5 · AM5"), QStringLiteral("DDR5-5600"),
                        QStringLiteral("Ryzen 7 9700X"), 3.80, 5.50, pcie5, amd, ryzen("Ryzen 7 9700X"), 65,
                        16)
          << desktopCpu(70101, 144, 16, QStringLiteral("AMD Zen 5 · AM5 · 3D V-Cache"),
                        QStringLiteral("DDR5-5600"), QStringLiteral("Ryzen 9 9950X3D"), 4.30, 5.70, pcie5,
                        amd, ryzen("Ryzen 9 9950X3D"), 170, 32, true)
          << desktopCpu(14658, 12, 4, QStringLiteral("Intel Raptor Lake · LGA1700 · sem vídeo integrado"),
                        lga1700Memory, QStringLiteral("Intel Core i3-13100F"), 3.40, 4.50, pcie54, intel, i3,
                        58, 8)
          << desktopCpu(
                 15396, 12, 4, QStringLiteral("Intel Raptor Lake Refresh · LGA1700 · sem vídeo integrado"),
                 lga1700Memory, QStringLiteral("Intel Core i3-14100F"), 3.50, 4.70, pcie54, intel, i3, 58, 8)
          << desktopCpu(37465, 24, 14, QStringLiteral("Intel Raptor Lake · LGA1700 · 6P + 8E"),
                        QStringLiteral("DDR5-5600 / DDR4-3200"), QStringLiteral("Intel Core i5-13600K"), 3.50,
                        5.10, pcie54, intel, i5, 125, 20)
          << desktopCpu(51948, 33, 20, QStringLiteral("Intel Raptor Lake Refresh · LGA1700 · 8P + 12E"),
                        QStringLiteral("DDR5-5600 / DDR4-3200"), QStringLiteral("Intel Core i7-14700K"), 3.40,
                        5.60, pcie54, intel, i7, 125, 28)
          << desktopCpu(43051, 24, 14, QStringLiteral("Intel Arrow Lake · LGA1851 · 6P + 8E"),
                        QStringLiteral("DDR5-6400"), QStringLiteral("Intel Core Ultra 5 245K"), 4.20, 5.20,
                        pcie54, intel, ultra, 125, 14)
          << desktopCpu(58590, 30, 20, QStringLiteral("Intel Arrow Lake · LGA1851 · 8P + 12E"),
                        QStringLiteral("DDR5-6400"), QStringLiteral("Intel Core Ultra 7 265K"), 3.90, 5.50,
                        pcie54, intel, ultra, 125, 20)
          << desktopCpu(1864, 3, 2, QStringLiteral("Intel Sandy Bridge · LGA1155 · DDR3"),
                        QStringLiteral("DDR3-1066 / DDR3-1333"), QStringLiteral("Intel Core i3-2100"), 3.10,
                        3.10, QStringLiteral("PCIe 2.0"), intel, i3, 65, 4)
          << desktopCpu(2353, 3, 2, QStringLiteral("Intel Ivy Bridge · LGA1155 · DDR3"),
                        QStringLiteral("DDR3-1333 / DDR3-1600"), QStringLiteral("Intel Core i3-3240"), 3.40,
                        3.40, pcie3, intel, i3, 55, 4)
          << desktopCpu(3334, 3, 2, QStringLiteral("Intel Haswell · LGA1150 · DDR3"),
                        QStringLiteral("DDR3-1333 / DDR3-1600"), QStringLiteral("Intel Core i3-4130"), 3.40,
                        3.40, pcie3, intel, i3, 54, 4)
          << desktopCpu(4091, 3, 2, QStringLiteral("Intel Skylake · LGA1151 · 6ª geração · DDR4"),
                        QStringLiteral("DDR4-2133 / DDR3L-1600"), QStringLiteral("Intel Core i3-6100"), 3.70,
                        3.70, pcie3, intel, i3, 51, 4)
          << desktopCpu(4317, 3, 2, QStringLiteral("Intel Kaby Lake · LGA1151 · 7ª geração · DDR4"),
                        QStringLiteral("DDR4-2400 / DDR3L-1600"), QStringLiteral("Intel Core i3-7100"), 3.90,
                        3.90, pcie3, intel, i3, 51, 4)
          << desktopCpu(6155, 6, 4, QStringLiteral("Intel Coffee Lake · LGA1151 · 8ª geração · DDR4"),
                        QStringLiteral("DDR4-2400"), QStringLiteral("Intel Core i3-8100"), 3.60, 3.60, pcie3,
                        intel, i3, 65, 4)
          << desktopCpu(6763, 6, 4, QStringLiteral("Intel Coffee Lake Refresh · LGA1151 · 9ª geração · DDR4"),
                        QStringLiteral("DDR4-2400"), QStringLiteral("Intel Core i3-9100F"), 3.60, 4.20, pcie3,
                        intel, i3, 65, 4)
          << desktopCpu(8841, 6, 4, QStringLiteral("Intel Comet Lake · LGA1200 · 10ª geração · DDR4"),
                        QStringLiteral("DDR4-2666"), QStringLiteral("Intel Core i3-10100F"), 3.60, 4.30,
                        pcie3, intel, i3, 65, 8)
          << desktopCpu(6178, 8, 4, QStringLiteral("Intel Ivy Bridge · LGA1155 · Xeon E3 v2 · DDR3 ECC"),
                        QStringLiteral("DDR3-1333 / DDR3-1600 ECC"), QStringLiteral("Intel Xeon E3-1230 v2"),
                        3.30, 3.70, pcie3, intel, xeon, 69, 8)
          << desktopCpu(7116, 8, 4, QStringLiteral("Intel Haswell · LGA1150 · Xeon E3 v3 · DDR3 ECC"),
                        QStringLiteral("DDR3-1333 / DDR3-1600 ECC"), QStringLiteral("Intel Xeon E3-1240 v3"),
                        3.40, 3.80, pcie3, intel, xeon, 80, 8)
          << desktopCpu(11950, 30, 12, QStringLiteral("Intel Haswell-EP · LGA2011-3 · X99/C612 · DDR4 ECC"),
                        QStringLiteral("DDR4-1600 / DDR4-2133 ECC"), QStringLiteral("Intel Xeon E5-2670 v3"),
                        2.30, 3.10, pcie3, intel, xeon, 120, 24)
          << desktopCpu(17900, 35, 14, QStringLiteral("Intel Broadwell-EP · LGA2011-3 · X99/C612 · DDR4 ECC"),
                        QStringLiteral("DDR4-1600 / DDR4-2400 ECC"), QStringLiteral("Intel Xeon E5-2680 v4"),
                        2.40, 3.30, pcie3, intel, xeon, 120, 28)
          << desktopCpu(6350, 8, 4, QStringLiteral("AMD Zen · AM4 · Ryzen 1000 · DDR4"),
                        QStringLiteral("DDR4-2667"), QStringLiteral("Ryzen 3 1200"), 3.10, 3.40, pcie3, amd,
                        ryzen("Ryzen 3 1200"), 65, 4)
          << desktopCpu(6770, 4, 4, QStringLiteral("AMD Zen · AM4 · Ryzen 2000 APU · DDR4"),
                        QStringLiteral("DDR4-2933"), QStringLiteral("Ryzen 3 2200G"), 3.50, 3.70, pcie3, amd,
                        ryzen("Ryzen 3 2200G"), 65, 4)
          << desktopCpu(12340, 16, 6, QStringLiteral("AMD Zen · AM4 · Ryzen 1000 · DDR4"),
                        QStringLiteral("DDR4-2667"), QStringLiteral("Ryzen 5 1600"), 3.20, 3.60, pcie3, amd,
                        ryzen("Ryzen 5 1600"), 65, 12)
          << desktopCpu(13200, 16, 6, QStringLiteral("AMD Zen+ · AM4 · Ryzen 2000 · DDR4"),
                        QStringLiteral("DDR4-2933"), QStringLiteral("Ryzen 5 2600"), 3.40, 3.90, pcie3, amd,
                        ryzen("Ryzen 5 2600"), 65, 12)
          << desktopCpu(17550, 16, 8, QStringLiteral("AMD Zen+ · AM4 · Ryzen 2000 · DDR4"),
                        QStringLiteral("DDR4-2933"), QStringLiteral("Ryzen 7 2700X"), 3.70, 4.30, pcie3, amd,
                        ryzen("Ryzen 7 2700X"), 105, 16)
          << desktopCpu(4130, 8, 6, QStringLiteral("AMD Piledriver · AM3+ · DDR3"),
                        QStringLiteral("DDR3-1866"), QStringLiteral("AMD FX-6300"), 3.50, 4.10,
                        QStringLiteral("PCIe 2.0"), amd, amdProcessorChart(), 95, 6);

    // 63-92: graphics cards made by the builder.
    const auto radeon = [](const char *name) {
        // Same helper for graphics pages; only the name given here decides the slug and the series
        // folder.
        return radeonPage(QLatin1String(name));
    };
    // Family texts shared by graphics entries of the same generation.
    const QString nvidiaPascal = QStringLiteral("NVIDIA Pascal");
    const QString nvidiaTuring = QStringLiteral("NVIDIA Turing");
    const QString ampere = QStringLiteral("NVIDIA Ampere");
    const QString ada = QStringLiteral("NVIDIA Ada Lovelace");
    const QString blackwell = QStringLiteral("NVIDIA Blackwell");
    const QString rdna2 = QStringLiteral("AMD RDNA 2");
    const QString rdna3 = QStringLiteral("AMD RDNA 3");
    const QString rdna4 = QStringLiteral("AMD RDNA 4");
    // Graphics entries follow builder order: score, board power, family, memory, bus bits, name,
    // boost, bus, supply, vendor, page.
    items
        << desktopGpu(6365, 75, nvidiaPascal, QStringLiteral("4 GB GDDR5"), 128,
                      QStringLiteral("GeForce GTX 1050 Ti"), 1.39, pcie3, 300, nvidia, geforceChart)
        << desktopGpu(7868, 75, nvidiaTuring, QStringLiteral("4 GB GDDR5"), 128,
                      QStringLiteral("GeForce GTX 1650"), 1.67, pcie3, 300, nvidia, geforceChart)
        << desktopGpu(12471, 130, ampere, QStringLiteral("8 GB GDDR6"), 128,
                      QStringLiteral("GeForce RTX 3050 8 GB"), 1.78, pcie4, 550, nvidia, rtx30)
        << desktopGpu(22080, 220, ampere, QStringLiteral("8 GB GDDR6"), 256,
                      QStringLiteral("GeForce RTX 3070"), 1.73, pcie4, 650, nvidia, rtx30)
        << desktopGpu(24990, 320, ampere, QStringLiteral("10 GB GDDR6X"), 320,
                      QStringLiteral("GeForce RTX 3080 10 GB"), 1.71, pcie4, 750, nvidia, rtx30)
        << desktopGpu(22591, 165, ada, QStringLiteral("16 GB GDDR6"), 128,
                      QStringLiteral("GeForce RTX 4060 Ti 16 GB"), 2.54, pcie4, 550, nvidia, rtx40)
        << desktopGpu(26869, 200, ada, QStringLiteral("12 GB GDDR6X"), 192,
                      QStringLiteral("GeForce RTX 4070"), 2.48, pcie4, 650, nvidia, rtx40)
        << desktopGpu(31828, 285, ada, QStringLiteral("16 GB GDDR6X"), 256,
                      QStringLiteral("GeForce RTX 4070 Ti SUPER"), 2.61, pcie4, 700, nvidia, rtx40)
        << desktopGpu(34222, 320, ada, QStringLiteral("16 GB GDDR6X"), 256,
                      QStringLiteral("GeForce RTX 4080 SUPER"), 2.55, pcie4, 750, nvidia, rtx40)
        << desktopGpu(38042, 450, ada, QStringLiteral("24 GB GDDR6X"), 384,
                      QStringLiteral("GeForce RTX 4090"), 2.52, pcie4, 850, nvidia, rtx40)
        << desktopGpu(20639, 145, blackwell, QStringLiteral("8 GB GDDR7"), 128,
                      QStringLiteral("GeForce RTX 5060"), 2.50, pcie5, 550, nvidia, rtx50)
        << desktopGpu(22610, 180, blackwell, QStringLiteral("16 GB GDDR7"), 128,
                      QStringLiteral("GeForce RTX 5060 Ti 16 GB"), 2.57, pcie5, 600, nvidia, rtx50)
        << desktopGpu(28660, 250, blackwell, QStringLiteral("12 GB GDDR7"), 192,
                      QStringLiteral("GeForce RTX 5070"), 2.51, pcie5, 650, nvidia, rtx50)
        << desktopGpu(32337, 300, blackwell, QStringLiteral("16 GB GDDR7"), 256,
                      QStringLiteral("GeForce RTX 5070 Ti"), 2.45, pcie5, 750, nvidia, rtx50)
        << desktopGpu(35619, 360, blackwell, QStringLiteral("16 GB GDDR7"), 256,
                      QStringLiteral("GeForce RTX 5080"), 2.62, pcie5, 850, nvidia, rtx50)
        << desktopGpu(38985, 575, blackwell, QStringLiteral("32 GB GDDR7"), 512,
                      QStringLiteral("GeForce RTX 5090"), 2.41, pcie5, 1000, nvidia, rtx50)
        << desktopGpu(9622, 107, rdna2, QStringLiteral("4 GB GDDR6"), 64, QStringLiteral("Radeon RX 6500 XT"),
                      2.82, pcie4, 400, amd, radeon("Radeon RX 6500 XT"))
        << desktopGpu(16436, 160, rdna2, QStringLiteral("8 GB GDDR6"), 128,
                      QStringLiteral("Radeon RX 6600 XT"), 2.59, pcie4, 500, amd, radeon("Radeon RX 6600 XT"))
        << desktopGpu(19728, 230, rdna2, QStringLiteral("12 GB GDDR6"), 192,
                      QStringLiteral("Radeon RX 6700 XT"), 2.58, pcie4, 650, amd, radeon("Radeon RX 6700 XT"))
        << desktopGpu(22053, 250, rdna2, QStringLiteral("16 GB GDDR6"), 256, QStringLiteral("Radeon RX 6800"),
                      2.11, pcie4, 650, amd, radeon("Radeon RX 6800"))
        << desktopGpu(25074, 300, rdna2, QStringLiteral("16 GB GDDR6"), 256,
                      QStringLiteral("Radeon RX 6800 XT"), 2.25, pcie4, 750, amd, radeon("Radeon RX 6800 XT"))
        << desktopGpu(26643, 300, rdna2, QStringLiteral("16 GB GDDR6"), 256,
                      QStringLiteral("Radeon RX 6900 XT"), 2.25, pcie4, 850, amd, radeon("Radeon RX 6900 XT"))
        << desktopGpu(28059, 335, rdna2, QStringLiteral("16 GB GDDR6"), 256,
                      QStringLiteral("Radeon RX 6950 XT"), 2.32, pcie4, 850, amd, radeon("Radeon RX 6950 XT"))
        << desktopGpu(17348, 190, rdna3, QStringLiteral("16 GB GDDR6"), 128,
                      QStringLiteral("Radeon RX 7600 XT"), 2.76, pcie4, 600, amd, radeon("Radeon RX 7600 XT"))
        << desktopGpu(27440, 260, rdna3, QStringLiteral("16 GB GDDR6"), 256,
                      QStringLiteral("Radeon RX 7900 GRE"), 2.25, pcie4, 700, amd,
                      radeon("Radeon RX 7900 GRE"))
        << desktopGpu(29103, 315, rdna3, QStringLiteral("20 GB GDDR6"), 320,
                      QStringLiteral("Radeon RX 7900 XT"), 2.40, pcie4, 750, amd, radeon("Radeon RX 7900 XT"))
        << desktopGpu(31452, 355, rdna3, QStringLiteral("24 GB GDDR6"), 384,
                      QStringLiteral("Radeon RX 7900 XTX"), 2.50, pcie4, 800, amd,
                      radeon("Radeon RX 7900 XTX"))
        << desktopGpu(20099, 160, rdna4, QStringLiteral("16 GB GDDR6"), 128,
                      QStringLiteral("Radeon RX 9060 XT 16 GB"), 3.13, pcie5, 450, amd,
                      radeon("Radeon RX 9060 XT 16 GB"))
        << desktopGpu(25373, 220, rdna4, QStringLiteral("16 GB GDDR6"), 256, QStringLiteral("Radeon RX 9070"),
                      2.52, pcie5, 650, amd, radeon("Radeon RX 9070"))
        << desktopGpu(26903, 304, rdna4, QStringLiteral("16 GB GDDR6"), 256,
                      QStringLiteral("Radeon RX 9070 XT"), 2.97, pcie5, 750, amd,
                      radeon("Radeon RX 9070 XT"));
    // Moved out once; items() keeps this list for the life of the program.
    return items;
}

} // namespace

QString label(ComponentCategory category) {
    // Every value other than cpu gets the graphics card label.
    return category == ComponentCategory::cpu ? QStringLiteral("Processadores")
                                              : QStringLiteral("Placas de vídeo");
}

QString toString(ComponentCategory category) {
    // Text form of the category; every value other than cpu reads as the gpu form.
    return category == ComponentCategory::cpu ? QStringLiteral("ComponentCategory.cpu")
                                              : QStringLiteral("ComponentCategory.gpu");
}

const QList<ComponentSpec> &ComponentCatalog::items() {
    // Function-local static: built on the first call, with the language guaranteeing a single
    // initialization even when first calls race; later calls return the same list without
    // rebuilding.
    static const QList<ComponentSpec> all = buildItems();
    return all;
}

QList<ComponentSpec> ComponentCatalog::forCategory(ComponentCategory category) {
    QList<ComponentSpec> selected;
    // Linear pass over the whole catalog on each call; matching entries are copied into a fresh
    // list in catalog order.
    for (const ComponentSpec &item : items()) {
        if (item.category == category) {
            selected.append(item);
        }
    }
    // Empty when no entry has the category.
    return selected;
}

QString ComponentCatalog::clock(double ghz) {
    // Two fixed decimals, then a comma as the decimal separator: 3.9 gives "3.90" and then "3,90";
    // 5.5 gives "5,50". Fixed notation yields only that one dot, so only it is replaced.
    return QString::number(ghz, 'f', 2).replace(u'.', u',');
}

// Lowercases the text and keeps only ASCII letters and digits, turning every run of other
// characters into a single blank between kept characters.
QString foldPartName(const QString &text) {
    // Lowercasing first lets the range test below accept uppercase ASCII letters too.
    const QString lower = text.toLower();
    QString folded;
    // The result is never longer than the lowercased text, so this single reservation covers it.
    folded.reserve(lower.size());
    bool pendingBlank = false;
    // Worked example: "  Model i5-12400F!" gives "model i5 12400f". The leading blanks emit
    // nothing because folded is still empty, the hyphen becomes one blank, and the trailing "!"
    // only sets pendingBlank, which is never flushed. Empty input yields an empty string.
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        // Only the ASCII ranges count, so accented and other non-ASCII letters are treated as
        // separators.
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            // The blank is written only before the next kept character and never at the start, so
            // the result has no leading, trailing or doubled blanks.
            if (pendingBlank && !folded.isEmpty()) {
                folded.append(u' ');
            }
            pendingBlank = false;
            folded.append(c);
        } else {
            // A run of several separators only sets the flag again, which is why it collapses to
            // one blank.
            pendingBlank = true;
        }
    }
    return folded;
}

} // namespace vyn
