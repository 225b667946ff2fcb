// The shipped product rules drop accessory titles (coolers, thermal paste, supports, fans, enclosures, cables
// and adapters, screws) unless the search itself asks for that kind of part, and keep the parts themselves,
// whose titles often name the same words further on ("com Cooler Wraith", "Dual Fan", "Sem Cabo de Força").

#include "services/scripts/product_rule_script_service.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace vyn {
namespace {

std::shared_ptr<const LuaProductRuleService> shippedRules() {
    // Clears any loader left installed, so load reads the shipped resource. The ten-second limit
    // covers the read and the compile.
    LuaProductRuleService::setAssetLoader(nullptr);
    return test::runTask(LuaProductRuleService::load(), 10s);
}

// One search: the query, and titles from both lists that are checked against it.
struct Search {
    const char16_t *query;
    QList<const char16_t *> accessories; // dropped for this search
    QList<const char16_t *> parts;       // kept: the part searched for, as stores title it
};

// There are four searches, for a CPU, a GPU, an NVMe SSD and a power supply. Many accessory titles
// repeat the query's own model or kind, so a query-match test alone would not reject them. Many
// part titles carry accessory words such as cooler, fan, dissipador or cabo, so those words alone
// must not reject a title.
const QList<Search> searches = {
    {u"Ryzen 5 5600",
     {u"Cooler para Processador Rise Mode Gamer Black, 120mm, AMD/Intel - RM-ACB-01-FB",
      u"Water Cooler Rise Mode Gamer Black 240mm, AMD/Intel, Preto",
      u"Cooler Processador DeepCool AK400, 120mm, AMD AM4/AM5 e Intel",
      u"Air Cooler Gamer Rise Mode Z4, ARGB, AMD e Intel",
      u"Cooler Wraith Stealth AMD Original Ryzen 5 5600 AM4",
      u"Cooler Master Hyper 212 Spectrum V3 Cooler para CPU, ARGB",
      u"Pasta Térmica Arctic MX-4, 4g, Alta Performance",
      u"Pasta Termica Implastec Prata 5g Processador Ryzen",
      u"Arctic MX-6 Thermal Compound 4g Pasta Térmica para Ryzen 5 5600",
      u"Thermal Grizzly Kryonaut Thermal Paste 1g",
      u"Noctua NT-H1 Pasta Térmica 3.5g Processador AMD",
      u"Graxa Térmica Silicone Branca 10g",
      u"Thermal Pad Gelid GP-Extreme 80x40mm 1mm",
      u"Suporte Backplate para Cooler AMD AM4 Ryzen 5 5600",
      u"Ventoinha para Gabinete Rise Mode Wind W1 120mm Preta",
      u"Kit Fan Gamer Rise Mode Galaxy 3 unidades 120mm RGB",
      u"Fan Cooler 120mm Led Azul para Gabinete",
      u"Dissipador de Calor AMD AM4 Original Box",
      u"Controladora de Fan ARGB Rise Mode 10 Portas",
      u"Hub ARGB para Fans e Coolers 8 Portas",
      u"Kit Parafusos para Cooler AMD AM4",
      u"Adaptador de Montagem AM4 para Cooler Noctua",
      u"Cabo Extensor 8 Pinos EPS para Processador 30cm",
      u"Radiador Water Cooler 240mm Alumínio"},
     {u"Processador AMD Ryzen 5 5600, 3.5GHz (4.4GHz Max Turbo), Cache 35MB, AM4, Sem Vídeo, Sem Cooler",
      u"Processador AMD Ryzen 5 5600, 6-Core, 12-Threads, Cooler Wraith Stealth, AM4",
      u"AMD Ryzen 5 5600 Processador com Cooler Wraith Stealth, 6 núcleos",
      u"Processador AMD Ryzen 5 5600 + Cooler",
      u"Processador Ryzen 5 5600 AM4 Box"}},
    {u"RTX 4060",
     {u"Suporte para Placa de Vídeo Rise Mode, ARGB, Preto",
      u"Suporte Vertical para Placa de Vídeo com Cabo Riser PCIe 4.0",
      u"Suporte VGA Anti Sag Ajustável Alumínio",
      u"Holder GPU Anti-Sag Bracket Preto RTX 4060",
      u"Cabo Riser PCIe 4.0 x16 20cm para RTX 4060",
      u"Kit Fan para Placa de Vídeo RTX 4060 Dual 85mm",
      u"Ventoinha de Reposição para Placa de Vídeo RTX 4060 Gigabyte",
      u"Cooler Fan para Placa de Vídeo 95mm 4 Pinos",
      u"Water Block Bykski para RTX 4060 ARGB",
      u"Backplate para RTX 4060 Alumínio Preto",
      u"Cabo Adaptador 12VHPWR para 2x 8 Pinos RTX 4060",
      u"Adaptador PCIe 8 Pinos para 6+2 Pinos Placa de Vídeo",
      u"Cabo Extensor PCIe 8 Pinos Sleeved Branco 30cm",
      u"Pasta Térmica para Placa de Vídeo RTX 4060 Manutenção",
      u"Thermal Pad 1.5mm para GPU RTX 4060"},
     {u"Placa de Vídeo Gigabyte GeForce RTX 4060 WINDFORCE OC 8G, 8GB, GDDR6, DLSS, Ray Tracing",
      u"Placa de Vídeo Asus Dual GeForce RTX 4060 OC, 8GB GDDR6, Dual Fan",
      u"Placa de Video Galax GeForce RTX 4060 1-Click OC 2X, 8GB, GDDR6, 128-bit",
      u"Placa De Vídeo Rtx 4060 8gb Asus Dual Oc 2 Ventoinhas",
      u"Placa de Vídeo MSI GeForce RTX 4060 Ventus 2X Black OC, 8GB, GDDR6, Triple Fan",
      u"RTX 4060 8GB Palit StormX Placa de Vídeo"}},
    {u"SSD NVMe 1TB",
     {u"Case para SSD M.2 NVMe USB-C 10Gbps Orico Alumínio",
      u"Gaveta para SSD M.2 NVMe e SATA, USB 3.2, Ugreen",
      u"Gaveta Externa HD 2.5 SATA USB 3.0",
      u"Case SSD M.2 NVMe Externo Baseus Enclosure",
      u"Enclosure NVMe M.2 USB 3.2 Gen2 Sabrent",
      u"Adaptador NVMe para USB 3.1 Tipo C",
      u"Adaptador M.2 NVMe para PCIe x4 com Dissipador",
      u"Adaptador para SSD 2.5 para Baia 3.5",
      u"Caddy para HD/SSD 2.5 Notebook 12.7mm",
      u"Dissipador para SSD M.2 2280 NVMe Alumínio",
      u"Dissipador M.2 Thermalright para SSD NVMe",
      u"Kit Parafusos M.2 para SSD NVMe Placa Mãe",
      u"Parafuso M.2 SSD NVMe Standoff Kit 10 peças",
      u"Cabo SATA III 6Gb/s 50cm com Trava",
      u"Dock Station HD SSD SATA USB 3.0 Duplo"},
     {u"SSD Kingston NV2 1TB, M.2 2280 PCIe, NVMe, Leitura 3500MB/s",
      u"SSD WD Black SN850X 1TB M.2 NVMe com Heatsink, Leitura 7300MB/s",
      u"SSD Samsung 980 Pro 1TB NVMe M.2 2280 com Dissipador",
      u"SSD 1TB NVMe Lexar NM620 M.2 2280 PCIe 3.0",
      u"SSD Kingston Fury Renegade 1TB NVMe M.2 com Dissipador, PS5"}},
    {u"Fonte 650W",
     {u"Kit Cabos Sleeved para Fonte Corsair Branco 24 Pinos",
      u"Cabo Extensor 24 Pinos ATX para Fonte 30cm",
      u"Cabo de Força para Fonte ATX 1.8m Padrão Novo",
      u"Cabos Sleeved Extensores Lian Li Strimer Plus V2 24 Pinos",
      u"Corsair Premium Individually Sleeved PSU Cables Pro Kit Type 5",
      u"Adaptador 12VHPWR 90 Graus para Fonte",
      u"Suporte para Fonte ATX Gabinete Metálico",
      u"Cooler Fan 120mm para Fonte ATX",
      u"Splitter Cabo Fonte 8 Pinos para 2x 6+2"},
     {u"Fonte Corsair CV650, 650W, 80 Plus Bronze, PFC Ativo, Sem Cabo de Força",
      u"Fonte MSI MAG A650BN, 650W, 80 Plus Bronze, PFC Ativo, Com Cabo",
      u"Fonte Cooler Master MWE 650 Bronze V2, 650W, 80 Plus Bronze",
      u"Fonte XPG Kyber 650W 80 Plus Gold Full Modular, Cabos Flat",
      u"Fonte Gamer Rise Mode Zeus 650W, 80 Plus Bronze, PFC Ativo, com Cooler 120mm"}},
};

TEST(ProductRulesAccessories, DropsAccessoriesTheSearchDidNotAskFor) {
    const auto rules = shippedRules();
    // ASSERT stops the test on a null result before the loop could dereference it.
    ASSERT_TRUE(rules);
    int accessories = 0;
    for (const Search &search : searches) {
        const QString query = QString::fromUtf16(search.query);
        for (const char16_t *raw : search.accessories) {
            const QString title = QString::fromUtf16(raw);
            // Every accessory title must be rejected for the search it is listed under.
            EXPECT_FALSE(rules->evaluate(query, title).accepted)
                << query.toStdString() << " / " << title.toStdString();
            ++accessories;
        }
    }
    // 63 accessory titles are listed, so this floor catches a table that was shrunk by accident
    // and would weaken the test.
    EXPECT_GE(accessories, 60);
}

TEST(ProductRulesAccessories, KeepsThePartsWhoseTitlesNameAccessoryWords) {
    const auto rules = shippedRules();
    ASSERT_TRUE(rules);
    for (const Search &search : searches) {
        const QString query = QString::fromUtf16(search.query);
        for (const char16_t *raw : search.parts) {
            const QString title = QString::fromUtf16(raw);
            // Each part title must be accepted even though it names accessory words.
            EXPECT_TRUE(rules->evaluate(query, title).accepted)
                << query.toStdString() << " / " << title.toStdString();
        }
    }
}

// A search for the accessory itself keeps it: the same titles pass when the query names their kind.
TEST(ProductRulesAccessories, KeepsAccessoriesWhenTheSearchAsksForThatKind) {
    const auto rules = shippedRules();
    ASSERT_TRUE(rules);
    // Each query names an accessory kind, and its titles come from the accessory lists above. The
    // same title must therefore change from rejected to accepted only because the query changed.
    const struct {
        const char16_t *query;
        QList<const char16_t *> titles;
    } asked[] = {
        {u"Water Cooler 240mm",
         {u"Water Cooler Rise Mode Gamer Black 240mm, AMD/Intel, Preto",
          u"Radiador Water Cooler 240mm Alumínio"}},
        {u"Cooler para processador",
         {u"Cooler para Processador Rise Mode Gamer Black, 120mm, AMD/Intel - RM-ACB-01-FB",
          u"Cooler Processador DeepCool AK400, 120mm, AMD AM4/AM5 e Intel"}},
        {u"Pasta térmica", {u"Pasta Térmica Arctic MX-4, 4g, Alta Performance"}},
        {u"Kit fan 120mm", {u"Kit Fan Gamer Rise Mode Galaxy 3 unidades 120mm RGB"}},
        {u"Suporte placa de vídeo", {u"Suporte para Placa de Vídeo Rise Mode, ARGB, Preto"}},
        {u"Case SSD NVMe", {u"Case para SSD M.2 NVMe USB-C 10Gbps Orico Alumínio"}},
        {u"Gaveta HD 2.5", {u"Gaveta Externa HD 2.5 SATA USB 3.0"}},
        {u"Cabo extensor 24 pinos", {u"Cabo Extensor 24 Pinos ATX para Fonte 30cm"}},
        {u"Adaptador NVMe USB", {u"Adaptador NVMe para USB 3.1 Tipo C"}},
    };
    for (const auto &search : asked) {
        const QString query = QString::fromUtf16(search.query);
        for (const char16_t *raw : search.titles) {
            const QString title = QString::fromUtf16(raw);
            // Acceptance here depends on the query asking for this kind of part, not on the title
            // alone.
            EXPECT_TRUE(rules->evaluate(query, title).accepted)
                << query.toStdString() << " / " << title.toStdString();
        }
    }
}

} // namespace
} // namespace vyn
