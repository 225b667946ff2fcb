#include "services/analysis/upgrade_recommendation_service.h"

#include "services/scripts/rules_machines.h"
#include "services/scripts/rules_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace vyn {
namespace {

constexpr qint64 gib = 1073741824LL;

QStringList categoriesOf(const QList<UpgradeRecommendation> &list) {
    QStringList categories;
    for (const UpgradeRecommendation &item : list) {
        categories << item.category;
    }
    return categories;
}

std::optional<UpgradeRecommendation> find(const QList<UpgradeRecommendation> &list, const QString &category) {
    for (const UpgradeRecommendation &item : list) {
        if (item.category == category) {
            return item;
        }
    }
    return std::nullopt;
}

void expectRecommendations(const QList<UpgradeRecommendation> &list,
                           const QList<UpgradeRecommendation> &expected) {
    ASSERT_EQ(categoriesOf(list), categoriesOf(expected));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].category.toStdString());
        EXPECT_EQ(list[i].title, expected[i].title);
        EXPECT_EQ(list[i].current, expected[i].current);
        EXPECT_EQ(list[i].reason, expected[i].reason);
        EXPECT_EQ(list[i].caution, expected[i].caution);
        EXPECT_EQ(list[i].priority, expected[i].priority);
        EXPECT_EQ(list[i].benefit, expected[i].benefit);
        EXPECT_EQ(list[i].gainPercent, expected[i].gainPercent);
        EXPECT_EQ(list[i].minPrice, expected[i].minPrice);
        EXPECT_EQ(list[i].maxPrice, expected[i].maxPrice);
    }
}

UpgradeRecommendation motherboardFor(const QString &board) {
    return {
        "Placa-mãe",
        "Placa-mãe compatível ou kit com processador",
        board,
        "Uma nova placa-mãe pode liberar processadores mais recentes, mais slots de memória, M.2 e conexões "
        "modernas.",
        "No kit, processador e placa-mãe são combinados pelo socket. Confirme BIOS, DDR4/DDR5, gabinete e "
        "conectores antes da compra.",
        UpgradePriority::optional,
        "Plataforma atualizada",
        std::nullopt,
        500,
        2600};
}

// Ryzen 5 5500, 15.9 GiB, Radeon RX 6600, a 1 TB NVMe system SSD with 5 % free, B550 board.
TEST(UpgradeRecommendationService, RecommendsFiveUpgradesForTheSamplePc) {
    expectRecommendations(
        UpgradeRecommendationService().evaluate(test::rulesMachine("am4_b550_ddr4")),
        {
            {"Memória RAM", "Kit 32 GB em dual channel", "16 GB instalados",
             "32 GB dá folga para jogos pesados, criação de conteúdo, máquinas virtuais e multitarefa.",
             "Confirme DDR4/DDR5 e o limite da placa-mãe. Um kit fechado reduz o risco de incompatibilidade "
             "entre "
             "módulos.",
             UpgradePriority::optional, "Mais folga para multitarefa", std::nullopt, 380, 650},
            {"Processador", "Ryzen 5 5600 ou Ryzen 7 5700X3D", "AMD Ryzen 5 5500",
             "O Ryzen 5 5600 entrega cerca de 12% a mais no índice do catálogo; o 5700X3D é um salto maior "
             "para "
             "jogos em AM4.",
             "A placa-mãe AM4 pode exigir atualização de BIOS. Confira também cooler, VRM e versão suportada "
             "no site "
             "do fabricante.",
             UpgradePriority::medium, "Ganho no índice de CPU", 12, 900, 2200},
            {"Placa de vídeo", "RX 7600 ou RTX 4060", "AMD Radeon RX 6600",
             "A RX 7600 fica cerca de 9% acima da RX 6600 no índice do catálogo.",
             "Confira dimensões, conectores e fonte de qualidade. Para uma troca perceptível, compare também "
             "modelos "
             "acima desta faixa.",
             UpgradePriority::optional, "Ganho no índice gráfico", 9, 1600, 2400},
            {"Armazenamento", "SSD NVMe de 1 TB", "KINGSTON SNV2S1000G · 1.0 TB · SSD NVMe · 47 GB livres",
             "A unidade do sistema tem menos de 15% livre, o que reduz a folga para atualizações, cache e "
             "jogos.",
             "Confirme se há slot M.2 NVMe livre e qual geração PCIe a placa-mãe suporta.",
             UpgradePriority::medium, "Mais espaço e agilidade", std::nullopt, 350, 650},
            motherboardFor("Gigabyte Technology Co., Ltd. B550M AORUS ELITE"),
        });
}

// Core i3-10100F (4 cores, not in the catalog under Windows' name), 8 GiB, GTX 1650, one hard disk, H410
// board.
TEST(UpgradeRecommendationService, RecommendsFiveUpgradesForAnOlderIntelPc) {
    expectRecommendations(
        UpgradeRecommendationService().evaluate(test::rulesMachine("lga1200_h410")),
        {
            {"Memória RAM", "Kit 16 GB em dual channel", "8 GB instalados",
             "Menos de 16 GB pode causar engasgos ao jogar com navegador, Discord e outros aplicativos "
             "abertos.",
             "Confirme se a placa-mãe usa DDR4 ou DDR5, a frequência suportada e prefira dois módulos "
             "iguais.",
             UpgradePriority::high, "Menos travamentos", std::nullopt, 250, 400},
            {"Processador", "Processador moderno de 6 núcleos", "Intel(R) Core(TM) i3-10100F CPU @ 3.60GHz",
             "Menos de seis núcleos pode limitar jogos atuais, multitarefa e estabilidade dos FPS mínimos.",
             "Mudança de geração pode exigir placa-mãe e memória novas. Compare o custo da plataforma "
             "completa.",
             UpgradePriority::medium, "Mais estabilidade nos FPS mínimos", std::nullopt, 800, 1800},
            {"Placa de vídeo", "Radeon RX 7600 ou GeForce RTX 4060", "NVIDIA GeForce GTX 1650",
             "Essas opções atuais oferecem melhor desempenho em 1080p e recursos de vídeo mais novos.",
             "Meça o gabinete e confira potência real, qualidade e conectores da fonte. O número de watts "
             "sozinho não "
             "basta.",
             UpgradePriority::medium, "Ganho no índice gráfico", 109, 1600, 2400},
            {"Armazenamento", "SSD NVMe ou SATA de 1 TB", "ST1000DM010-2EP102 · 1.0 TB · HD SATA",
             "Nenhum SSD foi identificado. Instalar o Windows e os jogos em SSD reduz bastante os tempos de "
             "carregamento.",
             "Prefira NVMe se houver slot M.2; caso contrário, um SSD SATA de 2,5 polegadas ainda é uma "
             "ótima "
             "melhoria.",
             UpgradePriority::high, "Carregamento mais rápido", std::nullopt, 350, 650},
            motherboardFor("ASUSTeK COMPUTER INC. PRIME H410M-E"),
        });
}

// Ryzen 5 5600, 32 GiB, a current graphics card and a 2 TB system SSD (1863 GiB) with room to spare.
TEST(UpgradeRecommendationService, AFastPcGetsOnlyStorageAndMotherboard) {
    expectRecommendations(
        UpgradeRecommendationService().evaluate(test::rulesMachine("ryzen5600_rtx3060_32gb")),
        {
            {"Armazenamento", "SSD de 4 TB para mais capacidade",
             "Samsung SSD 980 PRO 2TB · 2.0 TB · SSD NVMe",
             "Uma unidade maior permite manter mais jogos e arquivos sem substituir o SSD atual.",
             "O app mostrará opções NVMe e SATA. Confirme se existe slot M.2 livre ou uma porta SATA "
             "disponível.",
             UpgradePriority::optional, "Mais capacidade", std::nullopt, 1300, 2600},
            motherboardFor("ASRock B550 Steel Legend"),
        });
}

TEST(UpgradeRecommendationService, MemoryRulesFollowTheInstalledGib) {
    const UpgradeRecommendationService service;
    const QList<std::tuple<double, QString, QString>> cases = {
        {7.9, "Kit 16 GB em dual channel", "8 GB instalados"},
        {14.9, "Kit 16 GB em dual channel", "15 GB instalados"},
        {15.0, "Kit 32 GB em dual channel", "15 GB instalados"},
        {15.9, "Kit 32 GB em dual channel", "16 GB instalados"},
        {30.9, "Kit 32 GB em dual channel", "31 GB instalados"},
        {31.0, "", ""},
        {32.0, "", ""},
    };
    for (const auto &[installed, title, current] : cases) {
        const HardwareInventory machine = test::scannedMachine(test::withMember(
            test::rulesScan("ryzen5600_rtx3060_32gb"), "memory", "totalBytes", qint64(installed * gib)));
        const std::optional<UpgradeRecommendation> memory = find(service.evaluate(machine), "Memória RAM");
        if (title.isEmpty()) {
            EXPECT_EQ(memory, std::nullopt) << installed;
            continue;
        }
        ASSERT_NE(memory, std::nullopt) << installed;
        EXPECT_EQ(memory->title, title) << installed;
        EXPECT_EQ(memory->current, current) << installed;
    }
}

TEST(UpgradeRecommendationService, ProcessorRulesAndCatalogGains) {
    const UpgradeRecommendationService service;
    struct Case {
        QString cpu;
        int cores;
        QString title; // empty: no processor suggestion
        std::optional<int> gain;
    };
    const QList<Case> cases = {
        {"AMD Ryzen 5 5500", 6, "Ryzen 5 5600 ou Ryzen 7 5700X3D", 12},
        {"AMD Ryzen 3 2200G with Radeon Vega Graphics", 4, "Processador moderno de 6 núcleos", 218},
        {"Intel(R) Core(TM) i3-10100F CPU @ 3.60GHz", 4, "Processador moderno de 6 núcleos", std::nullopt},
        {"Intel Core i3-10100F", 4, "Processador moderno de 6 núcleos", 121},
        {"Ryzen 7 5700X3D", 4, "Processador moderno de 6 núcleos", std::nullopt},
        {"AMD Ryzen 5 5600", 6, "", std::nullopt},
        {"AMD Athlon 3000G", 0, "", std::nullopt},
    };
    for (const Case &c : cases) {
        QJsonObject scan = test::withMember(test::rulesScan("ryzen5600_rtx3060_32gb"), "cpu", "name", c.cpu);
        const HardwareInventory machine =
            test::scannedMachine(test::withMember(scan, "cpu", "cores", c.cores));
        const std::optional<UpgradeRecommendation> processor = find(service.evaluate(machine), "Processador");
        if (c.title.isEmpty()) {
            EXPECT_EQ(processor, std::nullopt) << c.cpu.toStdString();
            continue;
        }
        ASSERT_NE(processor, std::nullopt) << c.cpu.toStdString();
        EXPECT_EQ(processor->title, c.title) << c.cpu.toStdString();
        EXPECT_EQ(processor->gainPercent, c.gain) << c.cpu.toStdString();
        EXPECT_EQ(processor->current, c.cpu);
    }
}

TEST(UpgradeRecommendationService, GraphicsRulesAndCatalogGains) {
    const UpgradeRecommendationService service;
    struct Case {
        QJsonArray gpus;
        QString title; // empty: no graphics suggestion
        std::optional<UpgradePriority> priority;
        std::optional<int> gain;
        QString current;
    };
    const auto card = [](const QString &name) {
        return QJsonObject{{"name", name}};
    };
    const QList<Case> cases = {
        {{card("AMD Radeon RX 6600")},
         "RX 7600 ou RTX 4060",
         UpgradePriority::optional,
         9,
         "AMD Radeon RX 6600"},
        {{card("AMD Radeon RX 6600 XT")},
         "RX 7600 ou RTX 4060",
         UpgradePriority::optional,
         0,
         "AMD Radeon RX 6600 XT"},
        {{card("NVIDIA GeForce GTX 1650")},
         "Radeon RX 7600 ou GeForce RTX 4060",
         UpgradePriority::medium,
         109,
         "NVIDIA GeForce GTX 1650"},
        {{card("NVIDIA GeForce RTX 3050")},
         "Radeon RX 7600 ou GeForce RTX 4060",
         UpgradePriority::medium,
         std::nullopt,
         "NVIDIA GeForce RTX 3050"},
        {{card("AMD Radeon(TM) Graphics")},
         "Radeon RX 7600 ou GeForce RTX 4060",
         UpgradePriority::high,
         std::nullopt,
         "AMD Radeon(TM) Graphics"},
        {{card("Intel(R) UHD Graphics 630"), card("Microsoft Basic Display Adapter")},
         "Radeon RX 7600 ou GeForce RTX 4060",
         UpgradePriority::high,
         std::nullopt,
         "Intel(R) UHD Graphics 630"},
        {{}, "Radeon RX 7600 ou GeForce RTX 4060", UpgradePriority::high, std::nullopt, "Não identificada"},
        {{card("NVIDIA GeForce RTX 4060")}, "", std::nullopt, std::nullopt, ""},
        {{card("NVIDIA GeForce RTX 3060")}, "", std::nullopt, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        QJsonObject scan = test::rulesScan("ryzen5600_rtx3060_32gb");
        scan.insert("gpus", c.gpus);
        const std::optional<UpgradeRecommendation> graphics =
            find(service.evaluate(test::scannedMachine(scan)), "Placa de vídeo");
        SCOPED_TRACE(c.current.toStdString());
        if (c.title.isEmpty()) {
            EXPECT_EQ(graphics, std::nullopt);
            continue;
        }
        ASSERT_NE(graphics, std::nullopt);
        EXPECT_EQ(graphics->title, c.title);
        EXPECT_EQ(graphics->priority, *c.priority);
        EXPECT_EQ(graphics->gainPercent, c.gain);
        EXPECT_EQ(graphics->current, c.current);
        EXPECT_EQ(std::pair(graphics->minPrice, graphics->maxPrice), std::pair(1600, 2400));
    }

    QJsonObject scan = test::rulesScan("ryzen5600_rtx3060_32gb");
    scan.insert("gpus", QJsonArray{card("AMD Radeon RX 6600 XT")});
    EXPECT_EQ(find(service.evaluate(test::scannedMachine(scan)), "Placa de vídeo")->reason,
              "A RX 7600 fica cerca de 0% acima da RX 6600 no índice do catálogo.");
    // A card whose name has "rx 6600" but that no catalog name matches.
    scan.insert("gpus", QJsonArray{card("Radeon Pro RX 6600")});
    EXPECT_EQ(find(service.evaluate(test::scannedMachine(scan)), "Placa de vídeo")->reason,
              "A RX 7600 é a evolução direta considerada pelo catálogo para jogos em 1080p.");
}

TEST(UpgradeRecommendationService, StorageRulesWithAndWithoutASystemDisk) {
    const UpgradeRecommendationService service;
    const auto storageOf = [&](const QJsonObject &storage) {
        QJsonObject scan = test::rulesScan("ryzen5600_rtx3060_32gb");
        scan.insert("storage", storage);
        const QList<UpgradeRecommendation> list = service.evaluate(test::scannedMachine(scan));
        return *find(list, "Armazenamento");
    };
    const QJsonObject ssd{{"name", "WD Blue SN570 1TB"},
                          {"sizeBytes", 1000204886016LL},
                          {"mediaType", "SSD"},
                          {"busType", "NVMe"},
                          {"isSystem", true}};

    const UpgradeRecommendation roomy = storageOf(
        {{"totalBytes", 1000000000000LL}, {"freeBytes", 500000000000LL}, {"disks", QJsonArray{ssd}}});
    EXPECT_EQ(roomy.title, "SSD de 2 TB para mais capacidade");
    EXPECT_EQ(roomy.current, "WD Blue SN570 1TB · 1.0 TB · SSD NVMe");
    EXPECT_EQ(std::pair(roomy.minPrice, roomy.maxPrice), std::pair(550, 1200));

    const UpgradeRecommendation tight = storageOf(
        {{"totalBytes", 1000000000000LL}, {"freeBytes", 149000000000LL}, {"disks", QJsonArray{ssd}}});
    EXPECT_EQ(tight.title, "SSD NVMe de 1 TB");
    EXPECT_EQ(tight.current, "WD Blue SN570 1TB · 1.0 TB · SSD NVMe · 139 GB livres");

    // No disk list: the volume's own figures.
    const UpgradeRecommendation tightVolume =
        storageOf({{"totalBytes", 256060514304LL}, {"freeBytes", 10737418240LL}});
    EXPECT_EQ(tightVolume.title, "SSD NVMe de 1 TB");
    EXPECT_EQ(tightVolume.current, "238 GB · 10 GB livres");
    const UpgradeRecommendation bigVolume =
        storageOf({{"totalBytes", 2000000000000LL}, {"freeBytes", 1000000000000LL}});
    EXPECT_EQ(bigVolume.title, "SSD de 4 TB para mais capacidade");
    EXPECT_EQ(bigVolume.current, "1863 GB instalados");

    // Nothing free at all is not "below 15 % free": the share must be above zero.
    const UpgradeRecommendation full =
        storageOf({{"totalBytes", 1000000000000LL}, {"freeBytes", 0}, {"disks", QJsonArray{ssd}}});
    EXPECT_EQ(full.title, "SSD de 2 TB para mais capacidade");

    // A hard disk that is not the system one but is the only disk; the name tells of no SSD either.
    const QJsonObject hdd{{"name", "WDC WD10EZEX-08WN4A0"},
                          {"sizeBytes", 1000204886016LL},
                          {"mediaType", "HDD"},
                          {"busType", "SATA"}};
    const UpgradeRecommendation noSsd = storageOf(
        {{"totalBytes", 1000000000000LL}, {"freeBytes", 500000000000LL}, {"disks", QJsonArray{hdd}}});
    EXPECT_EQ(noSsd.title, "SSD NVMe ou SATA de 1 TB");
    EXPECT_EQ(noSsd.current, "WDC WD10EZEX-08WN4A0 · 1.0 TB · HD SATA");

    // An SSD named as such but with unread media and bus texts still counts.
    const QJsonObject namedSsd{
        {"name", "KINGSTON SA400 SSD"}, {"sizeBytes", 480103981056LL}, {"isSystem", true}};
    EXPECT_EQ(
        storageOf(
            {{"totalBytes", 480000000000LL}, {"freeBytes", 300000000000LL}, {"disks", QJsonArray{namedSsd}}})
            .title,
        "SSD de 2 TB para mais capacidade");
}

TEST(UpgradeRecommendationService, AnEmptyScanStillGetsItsSuggestions) {
    const QList<UpgradeRecommendation> list =
        UpgradeRecommendationService().evaluate(test::scannedMachine({}));
    ASSERT_EQ(categoriesOf(list),
              QStringList({"Memória RAM", "Placa de vídeo", "Armazenamento", "Placa-mãe"}));
    EXPECT_EQ(list[0].current, "0 GB instalados");
    EXPECT_EQ(list[1].current, "Não identificada");
    EXPECT_EQ(list[1].priority, UpgradePriority::high);
    EXPECT_EQ(list[2].title, "SSD de 2 TB para mais capacidade");
    EXPECT_EQ(list[2].current, "0 GB instalados");
    EXPECT_EQ(list[3].current, "Placa-mãe não identificada");
}

} // namespace
} // namespace vyn
