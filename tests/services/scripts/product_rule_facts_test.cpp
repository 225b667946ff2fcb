/*
 * Checks the static text helpers of LuaProductRuleService and the ProductRuleFacts it derives from
 * a search query and a product title. normalize lowercases the text, folds accented vowels and the
 * cedilla, and turns other characters into single spaces. capacities, firstCapacity and
 * memoryGeneration then read numbers out of the normalised text, and facts combines them with word
 * tests on both texts into boolean and numeric fields. The table-driven tests pick the fact to
 * check through a pointer to a member, so one loop covers many fields.
 */
#include "services/scripts/product_rule_script_service.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using Service = LuaProductRuleService;

TEST(ProductRuleFacts, NormalizeFoldsAccentsAndPunctuation) {
    // Hyphens, slashes, dots, parentheses, the trademark sign and the long dash all become single
    // spaces, runs collapse, and both ends are trimmed. ñ and ß are not folded but dropped as
    // separators, so "Señor" gives "se or". Text made only of punctuation gives an empty string.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("Memória DDR4 16GB (2x8GB) 3200MHz"),
         QStringLiteral("memoria ddr4 16gb 2x8gb 3200mhz")},
        {QStringLiteral("  Placa-Mãe B550M  "), QStringLiteral("placa mae b550m")},
        {QStringLiteral("FONTE ÁÀÃÂÄ ÉÈÊË ÍÌÎÏ ÓÒÕÔÖ ÚÙÛÜ Ç"),
         QStringLiteral("fonte aaaaa eeee iiii ooooo uuuu c")},
        {QStringLiteral("SSD NVMe™ 1TB — M.2/2280"), QStringLiteral("ssd nvme 1tb m 2 2280")},
        {QStringLiteral("Señor ñ ß"), QStringLiteral("se or")},
        {QStringLiteral("!!!"), QString()},
    };
    for (const auto &[raw, expected] : cases)
        EXPECT_EQ(Service::normalize(raw), expected) << raw.toStdString();
}

TEST(ProductRuleFacts, CapacitiesAndGeneration) {
    // As these cases show, a kit counts as its total: "2x8gb" adds 16, which the set merges with
    // "16gb". Written with spaces, "2 x 8 gb" gives both the total 16 and the 8 read alone. A zero
    // total is dropped, an overflowing number is skipped, and terabytes are not counted.
    EXPECT_EQ(Service::capacities(QStringLiteral("memoria ddr4 16gb 2x8gb 3200mhz")), (QSet<qint64>{16}));
    EXPECT_EQ(Service::capacities(QStringLiteral("16gb 2x8gb")), (QSet<qint64>{16}));
    EXPECT_EQ(Service::capacities(QStringLiteral("kit 2 x 8 gb")), (QSet<qint64>{8, 16}));
    EXPECT_EQ(Service::capacities(QStringLiteral("0gb 0 x 8gb")), (QSet<qint64>{8}));
    EXPECT_EQ(Service::capacities(QStringLiteral("99999999999999999999 gb 32 gb")), (QSet<qint64>{32}));
    EXPECT_TRUE(Service::capacities(QStringLiteral("ssd 1tb")).isEmpty());
    // "ddr 5" with a space still counts, and the first generation in the text wins. "ddr45" gives
    // 0, and "gddr6" gives 0 because the ddr is not a word of its own.
    EXPECT_EQ(Service::memoryGeneration(QStringLiteral("memoria ddr 5 32gb")), 5);
    EXPECT_EQ(Service::memoryGeneration(QStringLiteral("memoria ddr4 ddr5")), 4);
    EXPECT_EQ(Service::memoryGeneration(QStringLiteral("memoria ddr45")), 0);
    EXPECT_EQ(Service::memoryGeneration(QStringLiteral("gddr6 8gb")), 0);
    // firstCapacity takes the earliest capacity in the text and gives 0 when the text has none.
    EXPECT_EQ(Service::firstCapacity(QStringLiteral("memoria 8 gb 16gb")), 8);
    EXPECT_EQ(Service::firstCapacity(QStringLiteral("memoria ddr5")), 0);
}

TEST(ProductRuleFacts, MemoryTitle) {
    // The query supplies the expected generation 4 and capacity 16. The title's 2x8GB kit totals
    // 16, so its capacity matches.
    const auto facts = Service::facts(QStringLiteral("Memória DDR4 16GB"),
                                      QStringLiteral("Memória DDR4 16GB (2x8GB) 3200MHz"));
    EXPECT_TRUE(facts.queryMemory);
    EXPECT_TRUE(facts.titleMemory);
    EXPECT_EQ(facts.titleMemoryGeneration, 4);
    EXPECT_EQ(facts.expectedMemoryGeneration, 4);
    EXPECT_EQ(facts.expectedMemoryCapacity, 16);
    EXPECT_TRUE(facts.titleCapacityMatches);
    EXPECT_FALSE(facts.queryStorage);

    // Without the word, a generation and a capacity still make a memory title.
    EXPECT_TRUE(Service::facts(QStringLiteral("x"), QStringLiteral("Kingston Fury DDR5 16GB")).titleMemory);
    // A generation without a capacity is not enough to make a memory title.
    EXPECT_FALSE(Service::facts(QStringLiteral("x"), QStringLiteral("Kingston Fury DDR5")).titleMemory);
    // "Contains" is a plain substring test.
    EXPECT_TRUE(Service::facts(QStringLiteral("programa"), QStringLiteral("x")).queryMemory);
}

TEST(ProductRuleFacts, CapacityMatch) {
    const QString query = QStringLiteral("Memória DDR5 32GB");
    // The query's 32GB becomes the expected capacity. The 2x16GB kit totals 32 and matches, while
    // 2x8GB totals 16 and does not.
    EXPECT_EQ(Service::facts(query, QStringLiteral("Kit 2x16GB DDR5")).expectedMemoryCapacity, 32);
    EXPECT_TRUE(Service::facts(query, QStringLiteral("Kit 2x16GB DDR5")).titleCapacityMatches);
    EXPECT_FALSE(Service::facts(query, QStringLiteral("Kit 2x8GB DDR5")).titleCapacityMatches);
    // A query without a capacity lets any title match, even one that is not memory at all.
    EXPECT_TRUE(Service::facts(QStringLiteral("Memória DDR5"), QStringLiteral("Kit 2x8GB DDR5"))
                    .titleCapacityMatches);
    EXPECT_TRUE(
        Service::facts(QStringLiteral("Memória DDR5"), QStringLiteral("Cabo HDMI")).titleCapacityMatches);
}

TEST(ProductRuleFacts, QueryKinds) {
    // Each row names one boolean fact through a member pointer, so rows for different fields share
    // the loop below.
    struct Row {
        const char16_t *query;
        bool ProductRuleFacts::*fact;
        bool expected;
    };
    // The title is always "x", so only the query decides these facts. They depend on separate
    // words: "rx 7600" is a GPU query but "rx7600" is not, and "Core i5" counts as a CPU query
    // only when "Intel" is also present.
    const QList<Row> rows = {
        {u"hd externo 1tb", &ProductRuleFacts::queryStorage, true},
        {u"hdmi", &ProductRuleFacts::queryStorage, false},
        {u"SSD NVMe 1TB", &ProductRuleFacts::queryStorage, true},
        {u"HDD 2TB", &ProductRuleFacts::queryStorage, true},
        {u"rx 7600", &ProductRuleFacts::queryGpu, true},
        {u"rx7600", &ProductRuleFacts::queryGpu, false},
        {u"GeForce RTX 4060", &ProductRuleFacts::queryGpu, true},
        {u"Radeon 780M", &ProductRuleFacts::queryGpu, true},
        {u"Ryzen 5 5600", &ProductRuleFacts::queryCpu, true},
        {u"Intel Core i5-12400F", &ProductRuleFacts::queryCpu, true},
        {u"Core i5 12400F", &ProductRuleFacts::queryCpu, false},
        {u"Intel Core Ultra 5 225", &ProductRuleFacts::queryCpu, true},
        {u"Xeon E5 2680 v4", &ProductRuleFacts::queryCpu, true},
        {u"Placa-mãe B550M", &ProductRuleFacts::queryMotherboard, true},
        {u"Motherboard B650", &ProductRuleFacts::queryMotherboard, true},
        {u"Fonte 650W", &ProductRuleFacts::queryPowerSupply, true},
        {u"Power Supply 750W", &ProductRuleFacts::queryPowerSupply, true},
        {u"Memória SODIMM 8GB", &ProductRuleFacts::queryPortable, true},
        {u"SSD M.2 2230", &ProductRuleFacts::queryPortable, true},
        {u"Steam Deck", &ProductRuleFacts::queryPortable, true},
        {u"Memória DDR4 8GB", &ProductRuleFacts::queryPortable, false},
        {u"PC Gamer RTX 4060", &ProductRuleFacts::queryBundle, true},
        {u"Kit Upgrade Ryzen", &ProductRuleFacts::queryBundle, true},
        {u"Ryzen 5 5600", &ProductRuleFacts::queryBundle, false},
    };
    for (const Row &row : rows) {
        const QString query = QString::fromUtf16(row.query);
        // .* reads the member that the row's pointer selects from the returned facts.
        EXPECT_EQ(Service::facts(query, QStringLiteral("x")).*row.fact, row.expected) << query.toStdString();
    }
}

TEST(ProductRuleFacts, TitleKinds) {
    struct Row {
        const char16_t *query;
        const char16_t *title;
        bool ProductRuleFacts::*fact;
        bool expected;
    };
    // titlePortableProduct depends on the query as well as the title: the same H-suffixed CPU
    // title is portable for a CPU query but not for a video-card query, and a SODIMM title is
    // portable for a memory query but not for an RTX query. An M.2 2230 or 2242 SSD is portable,
    // while a 2280 one is not.
    const QList<Row> rows = {
        {u"Intel Core i5 12400F", u"Processador Intel Core i5-12450H",
         &ProductRuleFacts::titlePortableProduct, true},
        {u"placa de video", u"Processador Intel Core i5-12450H", &ProductRuleFacts::titlePortableProduct,
         false},
        {u"Ryzen 7 7840HS", u"AMD Ryzen 7 7840HS", &ProductRuleFacts::titlePortableProduct, true},
        {u"Ryzen 5 5600", u"Processador AMD Ryzen 5 5600, AM4", &ProductRuleFacts::titlePortableProduct,
         false},
        {u"Ryzen 5 5600", u"Processador Mobile Ryzen 5", &ProductRuleFacts::titlePortableProduct, true},
        {u"RTX 4060", u"Placa de vídeo RTX 4060 Mobile", &ProductRuleFacts::titlePortableProduct, true},
        {u"Memória DDR4 8GB", u"Memória Kingston 8GB DDR4 SODIMM", &ProductRuleFacts::titlePortableProduct,
         true},
        {u"RTX 4060", u"Memória Kingston 8GB DDR4 SODIMM", &ProductRuleFacts::titlePortableProduct, false},
        {u"SSD NVMe 1TB", u"SSD 1TB M.2 2230 NVMe", &ProductRuleFacts::titlePortableProduct, true},
        {u"SSD NVMe 1TB", u"SSD 1TB M2 2242", &ProductRuleFacts::titlePortableProduct, true},
        {u"SSD NVMe 1TB", u"SSD Kingston NV2 1TB M.2 2280", &ProductRuleFacts::titlePortableProduct, false},
        {u"Fonte 65W", u"Carregador Fonte 65W Dell", &ProductRuleFacts::titlePortableProduct, true},
        {u"Fonte 650W", u"Fonte Corsair CV650 650W", &ProductRuleFacts::titlePortableProduct, false},
        {u"x", u"Notebook Lenovo IdeaPad", &ProductRuleFacts::titlePortableProduct, true},
        {u"x", u"PC Gamer Completo Ryzen 5", &ProductRuleFacts::titleBundle, true},
        {u"x", u"Kit Processador Ryzen 5 5600 + Placa Mãe B550", &ProductRuleFacts::titleBundle, true},
        {u"x", u"Processador AMD Ryzen 5 5600", &ProductRuleFacts::titleBundle, false},
        {u"x", u"Memória Corsair 8GB CMSX8GX4M1A3200C22", &ProductRuleFacts::titlePortableMemory, true},
        {u"x", u"Memória 8GB 260 pinos", &ProductRuleFacts::titlePortableMemory, true},
        {u"x", u"Memória Kingston Fury Beast 8GB DDR4", &ProductRuleFacts::titlePortableMemory, false},
        {u"x", u"Memória Servidor 32GB DDR4 ECC Registered", &ProductRuleFacts::titleServerMemory, true},
        {u"x", u"Memória 16GB DDR4 RDIMM", &ProductRuleFacts::titleServerMemory, true},
        {u"x", u"Memória Kingston Fury Beast 8GB DDR4", &ProductRuleFacts::titleServerMemory, false},
    };
    for (const Row &row : rows) {
        const QString query = QString::fromUtf16(row.query);
        const QString title = QString::fromUtf16(row.title);
        // Both texts go into the failure message, because a row's result depends on the pair.
        EXPECT_EQ(Service::facts(query, title).*row.fact, row.expected)
            << query.toStdString() << " / " << title.toStdString();
    }
}

} // namespace
} // namespace vyn
