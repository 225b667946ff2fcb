// The shipped product rules on real-looking titles of Brazilian stores, one table per kind of search.

#include "services/scripts/product_rule_script_service.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace vyn {
namespace {

// The three outcomes a row can expect: `rejected` means `result.accepted` must be false, while
// `accepted` and `variant` both require acceptance and differ only in the `isVariant` flag.
enum class Verdict { accepted, variant, rejected };

// One store title with the verdict the rules must give it for the table's query. The title is a
// `char16_t` literal, so accented Portuguese text goes straight into `QString::fromUtf16` with no
// encoding step.
struct Row {
    const char16_t *title;
    Verdict verdict;
};

// Sets the asset loader to null before every load, so a loader set elsewhere cannot change which
// rules these tables see. The load runs to completion through `runTask` with a ten-second limit,
// and each call loads the rules afresh.
std::shared_ptr<const LuaProductRuleService> shippedRules() {
    LuaProductRuleService::setAssetLoader(nullptr);
    return test::runTask(LuaProductRuleService::load(), 10s);
}

// Loads the rules once per table, then evaluates every title against the same query.
// `SCOPED_TRACE` puts the query and the title into any failure message. The category and the
// variant flag are checked only when a title is accepted, so a rejected row says nothing about
// them.
void expectVerdicts(const QString &query, const QString &category, const QList<Row> &rows) {
    const auto rules = shippedRules();
    // `ASSERT_TRUE` leaves the function when the load gave a null pointer; otherwise every row
    // below would call through it.
    ASSERT_TRUE(rules);
    for (const Row &row : rows) {
        const QString title = QString::fromUtf16(row.title);
        SCOPED_TRACE(query.toStdString() + " / " + title.toStdString());
        const ProductRuleResult result = rules->evaluate(query, title);
        // Both `accepted` and `variant` rows require acceptance, so only `rejected` rows expect
        // false here.
        EXPECT_EQ(result.accepted, row.verdict != Verdict::rejected);
        // A rejected title's `isVariant` and `category` are left unchecked.
        if (result.accepted) {
            EXPECT_EQ(result.isVariant, row.verdict == Verdict::variant);
            EXPECT_EQ(result.category, category);
        }
    }
}

// Short aliases, so each table row reads as a title followed by its verdict.
constexpr auto accepted = Verdict::accepted;
constexpr auto variant = Verdict::variant;
constexpr auto rejected = Verdict::rejected;

// For a desktop DDR4 16GB query, the table expects these rejections: other capacities (8GB, and a
// 32GB kit even though it is 2x16GB); other generations (DDR5, DDR3); notebook modules (SODIMM,
// SO-DIMM, "para Notebook", 260 pinos); server modules (ECC Registered, RDIMM); and kits, complete
// PCs, notebooks and unrelated products that merely mention 16GB DDR4. A 2x8GB kit adds up to 16GB
// and is accepted. The Fury Beast title without "DDR4" is accepted only as a variant.
TEST(ProductRulesScript, DesktopMemory) {
    expectVerdicts(
        QStringLiteral("Memória DDR4 16GB"), QStringLiteral("memory"),
        {
            {u"Memória Kingston Fury Beast 16GB 3200MHz DDR4 CL16 Preto - KF432C16BB1/16", accepted},
            {u"Memória RAM Corsair Vengeance LPX 16GB (2x8GB) 3200MHz DDR4 C16 - CMK16GX4M2E3200C16",
             accepted},
            {u"Memória XPG Spectrix D35G RGB, 16GB, 3200MHz, DDR4, CL16, Branco", accepted},
            {u"Memória TeamGroup T-Force Delta RGB 16GB (2x8GB) 3600MHz DDR4", accepted},
            {u"Memória Rise Mode Z, 16GB, 3200MHz, DDR4, CL22, Preta", accepted},
            {u"Memória Patriot Viper Steel 16GB DDR4 3200MHz (2x8GB)", accepted},
            {u"Pente de Memória DDR4 16GB 2666MHz Desktop", accepted},
            {u"Memória Kingston Fury Beast 16GB 3200MHz CL16 - KF432C16BB1/16", variant},
            {u"Memória Kingston Fury Beast 8GB 3200MHz DDR4 CL16", rejected},
            {u"Memória Kingston Fury Beast 32GB (2x16GB) 3200MHz DDR4", rejected},
            {u"Memória Kingston Fury Beast RGB 16GB 5600MHz DDR5 CL40", rejected},
            {u"Memória Kingston 16GB DDR3 1600MHz", rejected},
            {u"Memória para Notebook Kingston 16GB 3200MHz DDR4 SODIMM", rejected},
            {u"Memória Crucial 16GB DDR4 3200MHz SO-DIMM CT16G4SFRA32A", rejected},
            {u"Memória Kingston 16GB DDR4 260 pinos", rejected},
            {u"Memória Corsair Vengeance 16GB DDR4 3200MHz CMSX16GX4M1A3200C22", rejected},
            {u"Memória Servidor Kingston 16GB DDR4 2666MHz ECC Registered KSM26RD8/16HDI", rejected},
            {u"Memória Samsung 16GB DDR4 3200MHz RDIMM", rejected},
            {u"Kit Upgrade Processador Ryzen 5 5600 + Placa Mãe B550M + Memória 16GB DDR4", rejected},
            {u"PC Gamer Completo Ryzen 5 5600, 16GB DDR4, SSD 480GB, RTX 3060", rejected},
            {u"Notebook Lenovo IdeaPad 3 Ryzen 5 16GB DDR4 512GB SSD", rejected},
            {u"SSD Kingston NV2 1TB M.2 NVMe", rejected},
        });
}

// The same notebook capacity is asked two ways. In both, a desktop module of the same capacity is
// rejected. Against the SODIMM query, a DDR5 SODIMM is rejected and "SO-DIMM" with a hyphen is
// accepted like "SODIMM".
TEST(ProductRulesScript, NotebookMemory) {
    expectVerdicts(QStringLiteral("Memória SODIMM DDR4 8GB"), QStringLiteral("memory"),
                   {
                       {u"Memória para Notebook Kingston 8GB 3200MHz DDR4 SODIMM - KVR32S22S8/8", accepted},
                       {u"Memória Crucial 8GB DDR4 3200MHz SO-DIMM", accepted},
                       {u"Memória Kingston Fury Beast 8GB 3200MHz DDR4 CL16", rejected},
                       {u"Memória Notebook 8GB DDR5 4800MHz SODIMM", rejected},
                   });
    // With "Notebook" in the query, the phrase "para Notebook" at the end of a title is enough to
    // accept it.
    expectVerdicts(QStringLiteral("Memória Notebook DDR4 8GB"), QStringLiteral("memory"),
                   {
                       {u"Memória Kingston 8GB DDR4 3200MHz para Notebook", accepted},
                       {u"Memória Kingston Fury Beast 8GB 3200MHz DDR4 CL16", rejected},
                   });
}

// The storage table is broad on what it accepts: other capacities (500GB, 960GB), a SATA SSD and
// even a hard disk all come back accepted in the `storage` category. It rejects short M.2 sizes
// (2230, 2242, also written "M2"), an enclosure for an SSD, complete machines, kits, and an SSD
// sold for a Macbook.
TEST(ProductRulesScript, Storage) {
    expectVerdicts(QStringLiteral("SSD NVMe 1TB"), QStringLiteral("storage"),
                   {
                       {u"SSD Kingston NV2 1TB M.2 2280 NVMe PCIe 4.0 - SNV2S/1000G", accepted},
                       {u"SSD 1TB WD Blue SN580, M.2 2280, PCIe, NVMe, Leitura 4150MB/s", accepted},
                       {u"SSD Samsung 990 EVO 1TB, M.2 NVMe, PCIe 5.0", accepted},
                       {u"SSD Crucial P3 Plus 1TB M.2 NVMe Gen4", accepted},
                       {u"SSD Lexar NM620 1TB M.2 2280 NVMe", accepted},
                       {u"SSD Netac NV7000 1TB M.2 NVMe com Dissipador", accepted},
                       {u"SSD Husky Gaming 1TB, M.2 2280 NVMe", accepted},
                       {u"SSD Adata Legend 800 1TB M.2 2280 NVMe PCIe Gen4 com cache DRAM", accepted},
                       {u"SSD Kingston NV2 500GB M.2 NVMe", accepted},
                       {u"SSD Kingston A400 960GB SATA 2.5\"", accepted},
                       {u"Case Gaveta para SSD M.2 NVMe USB-C", rejected},
                       {u"HD Seagate BarraCuda 1TB SATA 7200RPM", accepted},
                       {u"SSD 1TB M.2 2230 NVMe para Steam Deck", rejected},
                       {u"SSD WD SN740 1TB M.2 2242 NVMe", rejected},
                       {u"SSD 1TB M2 2230 PCIe Gen4", rejected},
                       {u"Notebook Acer Aspire 5 Intel Core i5 8GB 1TB SSD", rejected},
                       {u"PC Gamer Ryzen 7 SSD NVMe 1TB RTX 4060", rejected},
                       {u"Mini PC Intel N100 16GB SSD NVMe 1TB", rejected},
                       {u"SSD 1TB NVMe para Macbook Pro", rejected},
                       {u"Kit Upgrade Ryzen 5 5600 + SSD 1TB", rejected},
                   });
    // An external USB hard disk is accepted for the "HD 2TB" query, like an internal one.
    expectVerdicts(QStringLiteral("HD 2TB"), QStringLiteral("storage"),
                   {
                       {u"HD Seagate BarraCuda 2TB 3.5\" SATA 7200RPM", accepted},
                       {u"HD Externo Toshiba Canvio 2TB USB 3.0", accepted},
                   });
}

// Nearby cards in the family are accepted without the variant flag (4060 Ti, even a 3060), and
// "RTX4060" with no space still matches. The table rejects: a card support bracket, notebooks,
// complete and mini PCs, titles marked "Laptop GPU" or "Mobile", and unrelated gaming products.
TEST(ProductRulesScript, GraphicsCard) {
    expectVerdicts(
        QStringLiteral("RTX 4060"), QStringLiteral("gpu"),
        {
            {u"Placa de Vídeo RTX 4060 Ventus 2X Black OC MSI NVIDIA GeForce, 8GB GDDR6", accepted},
            {u"Placa de Vídeo Gigabyte GeForce RTX 4060 Ti Eagle OC 8GB", accepted},
            {u"Placa de Vídeo Asus Dual GeForce RTX 4060 OC 8GB GDDR6", accepted},
            {u"Placa de Vídeo Zotac Gaming GeForce RTX 4060 Twin Edge 8GB", accepted},
            {u"Placa de Vídeo Galax GeForce RTX 4060 1-Click OC, 8GB", accepted},
            {u"Placa de vídeo PNY RTX 4060 8GB Verto Dual Fan", accepted},
            {u"Placa de Vídeo MSI GeForce RTX 3060 Ventus 2X 12GB", accepted},
            {u"Suporte para Placa de Vídeo Rise Mode", rejected},
            {u"Placa de Vídeo RTX4060 8GB Palit Dual", accepted},
            {u"Notebook Gamer Acer Nitro V15 Intel Core i5 RTX 4060", rejected},
            {u"PC Gamer Completo Intel Core i5 12400F RTX 4060 16GB", rejected},
            {u"Computador Gamer Ryzen 5 5600 RTX 4060", rejected},
            {u"Placa de Vídeo RTX 4060 Laptop GPU 8GB", rejected},
            {u"Placa de Vídeo GeForce RTX 4060 Mobile", rejected},
            {u"Mini PC Gamer RTX 4060", rejected},
            {u"Kit Gamer Teclado e Mouse RGB", rejected},
            {u"Console Portátil ROG Ally Z1 Extreme", rejected},
        });
    // The XT model is accepted for the plain RX 7600 query, while a complete PC naming the card is
    // rejected.
    expectVerdicts(QStringLiteral("Radeon RX 7600"), QStringLiteral("gpu"),
                   {
                       {u"Placa de Vídeo Sapphire Pulse AMD Radeon RX 7600, 8GB, GDDR6", accepted},
                       {u"Placa de Vídeo PowerColor Fighter Radeon RX 7600 XT 16GB", accepted},
                       {u"PC Gamer Completo Ryzen 5 5600 RX 7600", rejected},
                   });
}

// Desktop neighbours of the queried chip (5600GT, 5600X, 5600X3D, 5500, a tray unit) are accepted.
// The table rejects: a cooler, kits and combos with a motherboard or cooler, a PC, a notebook, and
// the mobile suffixes H, U and HS, whether or not "Mobile" is written.
TEST(ProductRulesScript, Processor) {
    expectVerdicts(QStringLiteral("Ryzen 5 5600"), QStringLiteral("cpu"),
                   {
                       {u"Processador AMD Ryzen 5 5600, 3.5GHz (4.4GHz Max Turbo), Cache 35MB, AM4, Sem "
                        u"Vídeo - 100-100000927BOX",
                        accepted},
                       {u"Processador AMD Ryzen 5 5600GT 3.6GHz (4.6GHz Max Turbo), AM4", accepted},
                       {u"Processador AMD Ryzen 5 5600X, 3.7GHz, AM4", accepted},
                       {u"Processador AMD Ryzen 5 5600X3D, AM4", accepted},
                       {u"Processador AMD Ryzen 5 5500, AM4", accepted},
                       {u"Processador AMD Ryzen 5 5600 Tray, sem Cooler", accepted},
                       {u"Cooler para Processador AMD Ryzen AM4", rejected},
                       {u"Kit Upgrade AMD Ryzen 5 5600 + Placa Mãe A520M + 16GB DDR4", rejected},
                       {u"Kit Processador AMD Ryzen 5 5600 e Placa Mãe B450M", rejected},
                       {u"Combo Processador Ryzen 5 5600 + Cooler", rejected},
                       {u"PC Gamer AMD Ryzen 5 5600, RX 6600, 16GB", rejected},
                       {u"Notebook Lenovo IdeaPad Ryzen 5 5500U 8GB 256GB", rejected},
                       {u"Processador AMD Ryzen 5 5600H", rejected},
                       {u"Processador AMD Ryzen 5 5600U", rejected},
                       {u"Processador Mobile AMD Ryzen 5 5600HS", rejected},
                   });
    // The hyphenated model "i5-12400F" matches the spaced query, and the 12400 without F is
    // accepted too. The H, U and HX mobile chips and a notebook are rejected.
    expectVerdicts(QStringLiteral("Intel Core i5 12400F"), QStringLiteral("cpu"),
                   {
                       {u"Processador Intel Core i5-12400F, 2.5GHz (4.4GHz Turbo), LGA 1700", accepted},
                       {u"Processador Intel Core i5-12400, 2.5GHz, LGA1700, com Vídeo", accepted},
                       {u"Processador Intel Core i5-12450H", rejected},
                       {u"Processador Intel Core i5 1235U", rejected},
                       {u"Processador Intel Core i7-13700HX", rejected},
                       {u"Notebook Dell Inspiron Intel Core i5-1235U 8GB", rejected},
                   });
}

// Boards with suffixed chipset names (B550MH, B550M-A) and even an A520M are accepted. The table
// rejects: a rear support bracket, kits and combos, a notebook board, a complete PC, and a mini PC
// whose title mentions its board.
TEST(ProductRulesScript, Motherboard) {
    expectVerdicts(QStringLiteral("Placa-mãe B550M"), QStringLiteral("motherboard"),
                   {
                       {u"Placa Mãe Asus TUF Gaming B550M-Plus, AMD AM4, mATX, DDR4", accepted},
                       {u"Placa Mãe Gigabyte B550M Aorus Elite, AMD AM4, Micro ATX", accepted},
                       {u"Placa Mãe MSI MAG B550M Mortar WiFi, AM4", accepted},
                       {u"Placa Mãe ASRock B550M Pro4, AM4", accepted},
                       {u"Placa Mãe Biostar B550MH, AMD AM4, DDR4", accepted},
                       {u"Placa-Mãe MSI B550M-A Pro", accepted},
                       {u"Placa Mãe Gigabyte A520M K V2, AM4", accepted},
                       {u"Suporte Traseiro para Placa Mãe", rejected},
                       {u"Kit Upgrade Placa Mãe B550M + Ryzen 5 5600", rejected},
                       {u"Kit Processador AMD Ryzen 7 5700X + Placa Mãe B550M", rejected},
                       {u"Combo Placa Mãe B550M + Memória 16GB", rejected},
                       {u"Placa Mãe para Notebook Dell Inspiron 15", rejected},
                       {u"PC Gamer Completo Placa Mãe B550M Ryzen 5", rejected},
                       {u"Mini PC Intel N100 Placa Mãe Integrada", rejected},
                   });
}

// The word "Fonte" alone is not enough: notebook chargers, a USB-C adapter and "Fonte Mobile" are
// rejected, as are kits and PCs. A 750W desktop unit is accepted for the 650W query.
TEST(ProductRulesScript, PowerSupply) {
    expectVerdicts(QStringLiteral("Fonte 650W"), QStringLiteral("power_supply"),
                   {
                       {u"Fonte Corsair CV650, 650W, 80 Plus Bronze, PFC Ativo - CP-9020236-BR", accepted},
                       {u"Fonte MSI MAG A650BN 650W 80 Plus Bronze", accepted},
                       {u"Fonte XPG Core Reactor II 650W 80 Plus Gold Modular", accepted},
                       {u"Fonte ATX 650W Gamemax GP650 80 Plus Bronze", accepted},
                       {u"Fonte Redragon RGPS 650W 80 Plus Bronze", accepted},
                       {u"Fonte Rise Mode Zeus 650W Real", accepted},
                       {u"Fonte Corsair RM750e 750W 80 Plus Gold", accepted},
                       {u"Fonte Carregador para Notebook Dell 65W 19.5V", rejected},
                       {u"Fonte para Note Acer 19V 3.42A", rejected},
                       {u"Carregador Universal Notebook 90W", rejected},
                       {u"Adaptador de Energia USB-C 65W", rejected},
                       {u"Fonte Mobile 65W USB-C", rejected},
                       {u"Kit Gamer Fonte 650W + Gabinete", rejected},
                       {u"PC Gamer Fonte 650W RTX 3060", rejected},
                   });
}

// Queries outside the hardware kinds above get the `generic` category. A complete PC or notebook
// title, rejected in the part tables, is accepted here when the query itself asks for one.
TEST(ProductRulesScript, OtherSearches) {
    expectVerdicts(QStringLiteral("Gabinete Gamer"), QStringLiteral("generic"),
                   {
                       {u"Gabinete Gamer Rise Mode Galaxy Glass, Mid Tower, Lateral em Vidro", accepted},
                       {u"PC Gamer Completo Gabinete RGB", rejected},
                   });
    expectVerdicts(QStringLiteral("PC Gamer RTX 4060"), QStringLiteral("generic"),
                   {{u"PC Gamer Completo Intel Core i5 12400F RTX 4060", accepted}});
    expectVerdicts(QStringLiteral("Notebook Gamer"), QStringLiteral("generic"),
                   {{u"Notebook Gamer Acer Nitro V15 Intel Core i5", accepted}});
}

} // namespace
} // namespace vyn
