#include "services/analysis/compatibility_service.h"

#include "services/scripts/rules_machines.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

const ComponentSpec &catalogItem(const QString &name) {
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        if (item.name == name) {
            return item;
        }
    }
    throw std::runtime_error("no catalog item " + name.toStdString());
}

void expectChecks(const CompatibilityReport &report, const QList<CompatibilityCheck> &expected) {
    ASSERT_EQ(report.checks.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title.toStdString());
        EXPECT_EQ(report.checks[i].title, expected[i].title);
        EXPECT_EQ(report.checks[i].detail, expected[i].detail);
        EXPECT_EQ(report.checks[i].level, expected[i].level);
    }
}

const CompatibilityCheck coolerCheck{
    "Cooler e VRM", "TDP não garante temperatura. Confirme cooler, fixação e capacidade do VRM.",
    CompatibilityLevel::warning};

TEST(CompatibilityService, ChecksAProcessorOfTheSamePlatformOnAnAm4Machine) {
    using enum CompatibilityLevel;
    const CompatibilityReport report =
        CompatibilityService().evaluate(test::rulesMachine("am4_b550_ddr4"), catalogItem("Ryzen 5 5600"));
    expectChecks(report, {
                             {"Socket", "AM4 corresponde ao socket detectado.", compatible},
                             {"Chipset e geração", "B550 aceita a família de Ryzen 5 5600.", compatible},
                             {"Memória", "DDR4 detectada e compatível com a plataforma.", compatible},
                             {"BIOS", "BIOS F60: confirme suporte ao modelo no fabricante.", warning},
                             coolerCheck,
                         });
    EXPECT_EQ(report.overall(), warning);
}

TEST(CompatibilityService, BlocksAnAm5ProcessorOnAnAm4Machine) {
    using enum CompatibilityLevel;
    const CompatibilityReport report =
        CompatibilityService().evaluate(test::rulesMachine("am4_b550_ddr4"), catalogItem("Ryzen 7 7800X3D"));
    expectChecks(report,
                 {
                     {"Socket", "A placa atual indica AM4; AM5 exige outra placa-mãe.", blocked},
                     {"Chipset e geração",
                      "B550 não pertence à plataforma suportada por Ryzen 7 7800X3D, mesmo que o encaixe "
                      "físico pareça igual.",
                      blocked},
                     {"Memória", "O alvo usa DDR5, mas o PC possui DDR4.", blocked},
                     {"BIOS", "BIOS F60: confirme suporte ao modelo no fabricante.", warning},
                     coolerCheck,
                 });
    EXPECT_EQ(report.overall(), blocked);
}

TEST(CompatibilityService, ChecksProcessorsOnAnLga1200H410Machine) {
    using enum CompatibilityLevel;
    const HardwareInventory machine = test::rulesMachine("lga1200_h410");
    const CompatibilityService service;

    const CompatibilityReport sameSocket = service.evaluate(machine, catalogItem("Intel Core i3-10100F"));
    expectChecks(sameSocket,
                 {
                     {"Socket", "LGA1200 corresponde ao socket detectado.", compatible},
                     {"Chipset e geração", "H410 aceita a família de Intel Core i3-10100F.", compatible},
                     {"Memória", "DDR4 detectada e compatível com a plataforma.", compatible},
                     {"BIOS", "Versão não identificada; consulte a lista de CPUs da placa-mãe.", warning},
                     coolerCheck,
                 });
    EXPECT_EQ(sameSocket.overall(), warning);

    const CompatibilityReport newer = service.evaluate(machine, catalogItem("Intel Core i5-12400F"));
    expectChecks(
        newer, {
                   {"Socket", "A placa atual indica LGA1200; LGA1700 exige outra placa-mãe.", blocked},
                   {"Chipset e geração",
                    "H410 não pertence à plataforma suportada por Intel Core i5-12400F, mesmo que o encaixe "
                    "físico pareça igual.",
                    blocked},
                   {"Memória", "Confirme DDR4/DDR5 na ficha da placa-mãe.", unknown},
                   {"BIOS", "Versão não identificada; consulte a lista de CPUs da placa-mãe.", warning},
                   coolerCheck,
               });
    EXPECT_EQ(newer.overall(), blocked);

    // LGA1151 is not contained in "LGA1200"; DDR3 parts are refused on a DDR4 machine.
    const CompatibilityReport older = service.evaluate(machine, catalogItem("Intel Core i3-4130"));
    EXPECT_EQ(older.checks[0].detail, "A placa atual indica LGA1200; LGA1150 exige outra placa-mãe.");
    EXPECT_EQ(older.checks[2].detail, "O alvo usa DDR3, mas o PC possui DDR4.");
}

TEST(CompatibilityService, ReadsSocketAndMemoryFromTheFamilyLabel) {
    const CompatibilityService service;
    const QList<std::tuple<QString, QString, QString, QString>> cases = {
        // item, scanned socket, socket detail, memory detail (machine memory DDR4)
        {"Ryzen 5 5600", "Socket AM4", "AM4 corresponde ao socket detectado.",
         "DDR4 detectada e compatível com a plataforma."},
        {"Intel Xeon E5-2670 v3", "LGA2011-3", "LGA2011-3 corresponde ao socket detectado.",
         "DDR4 detectada e compatível com a plataforma."},
        {"AMD FX-6300", "AM3+", "AM3+ corresponde ao socket detectado.",
         "O alvo usa DDR3, mas o PC possui DDR4."},
        {"Intel Core i3-6100", "LGA1151", "LGA1151 corresponde ao socket detectado.",
         "DDR4 detectada e compatível com a plataforma."},
        {"Ryzen 5 9600X", "AM4", "A placa atual indica AM4; AM5 exige outra placa-mãe.",
         "O alvo usa DDR5, mas o PC possui DDR4."},
        {"Intel Core Ultra 5 245K", "", "Não foi possível confirmar o socket automaticamente.",
         "Confirme DDR4/DDR5 na ficha da placa-mãe."},
    };
    for (const auto &[item, socket, socketDetail, memoryDetail] : cases) {
        SCOPED_TRACE(item.toStdString());
        const HardwareInventory machine =
            test::scannedMachine(test::withMember(test::rulesScan("am4_b550_ddr4"), "cpu", "socket", socket));
        const CompatibilityReport report = service.evaluate(machine, catalogItem(item));
        EXPECT_EQ(report.checks[0].detail, socketDetail);
        EXPECT_EQ(report.checks[2].detail, memoryDetail);
    }
}

// The scanned socket and memory type are compared upper-cased (and the socket without blanks), while a
// blocked socket names the socket as the scan wrote it.
TEST(CompatibilityService, ComparesScannedTextsWhateverTheirCase) {
    using enum CompatibilityLevel;
    const CompatibilityService service;
    const QList<std::tuple<QString, QString, QString, CompatibilityCheck, CompatibilityCheck>> cases = {
        // item, scanned socket, scanned memory type, socket check, memory check
        {"Ryzen 5 5600",
         "am4",
         "ddr4",
         {"Socket", "AM4 corresponde ao socket detectado.", compatible},
         {"Memória", "DDR4 detectada e compatível com a plataforma.", compatible}},
        {"Ryzen 5 5600",
         "Socket  A M 4",
         "Ddr4",
         {"Socket", "AM4 corresponde ao socket detectado.", compatible},
         {"Memória", "DDR4 detectada e compatível com a plataforma.", compatible}},
        {"Ryzen 5 7600",
         "Socket am4",
         "ddr4",
         {"Socket", "A placa atual indica Socket am4; AM5 exige outra placa-mãe.", blocked},
         {"Memória", "O alvo usa DDR5, mas o PC possui DDR4.", blocked}},
        {"Intel Xeon E5-2680 v4",
         "lga 2011-3",
         "ddr3",
         {"Socket", "LGA2011-3 corresponde ao socket detectado.", compatible},
         {"Memória", "O alvo usa DDR4, mas o PC possui DDR3.", blocked}},
    };
    for (const auto &[item, socket, memoryType, socketCheck, memoryCheck] : cases) {
        SCOPED_TRACE(QString(item + " on " + socket).toStdString());
        const HardwareInventory machine = test::scannedMachine(
            test::withMember(test::withMember(test::rulesScan("am4_b550_ddr4"), "cpu", "socket", socket),
                             "memory", "type", memoryType));
        const CompatibilityReport report = service.evaluate(machine, catalogItem(item));
        ASSERT_EQ(report.checks.size(), 5);
        EXPECT_EQ(report.checks[0], socketCheck);
        EXPECT_EQ(report.checks[2], memoryCheck);
    }
}

TEST(CompatibilityService, AnUnreadMemoryTypeLeavesTheMemoryCheckOpen) {
    const HardwareInventory machine =
        test::scannedMachine(test::withMember(test::rulesScan("am4_b550_ddr4"), "memory", "type", ""));
    const CompatibilityCheck memory =
        CompatibilityService().evaluate(machine, catalogItem("Ryzen 5 7600")).checks[2];
    EXPECT_EQ(memory.detail, "DDR5 é necessário; o tipo instalado não foi lido.");
    EXPECT_EQ(memory.level, CompatibilityLevel::unknown);
}

TEST(CompatibilityService, GraphicsCardsGetFourChecksAndAWarningOverall) {
    using enum CompatibilityLevel;
    const CompatibilityService service;
    const HardwareInventory machine = test::rulesMachine("am4_b550_ddr4");
    const CompatibilityReport rtx5090 = service.evaluate(machine, catalogItem("GeForce RTX 5090"));
    expectChecks(
        rtx5090,
        {
            {"Slot PCI Express",
             "Gigabyte Technology Co., Ltd. B550M AORUS ELITE: confirme um slot PCIe x16 livre.", compatible},
            {"Fonte", "Informe a fonte. A referência do fabricante é 1000 W.", unknown},
            {"Espaço no gabinete", "Informe o limite do gabinete e o comprimento da placa escolhida.",
             unknown},
            {"Conectores e espessura",
             "Confira conectores PCIe/12V-2x6, quantidade de slots e espaço para cabos.", warning},
        });
    EXPECT_EQ(service.evaluate(machine, catalogItem("Radeon RX 6600")).checks[1].detail,
              "Informe a fonte. A referência do fabricante é 450 W.");

    const HardwareInventory noBoard = test::scannedMachine(QJsonObject{});
    const CompatibilityCheck slot = service.evaluate(noBoard, catalogItem("Radeon RX 6600")).checks[0];
    EXPECT_EQ(slot.detail, "Placa-mãe não identificada; confirme um slot PCIe x16 livre.");
    EXPECT_EQ(slot.level, unknown);

    for (const ComponentSpec &card : ComponentCatalog::forCategory(ComponentCategory::gpu)) {
        EXPECT_EQ(service.evaluate(machine, card).overall(), warning) << card.name.toStdString();
        EXPECT_EQ(service.evaluate(noBoard, card).overall(), warning) << card.name.toStdString();
    }
}

TEST(CompatibilityService, ACardWithoutASupplyFigureAsksForTheMakersAdvice) {
    ComponentSpec card = catalogItem("Radeon RX 6600");
    card.metrics[5].value = "consulte";
    EXPECT_EQ(CompatibilityService().evaluate(test::rulesMachine("am4_b550_ddr4"), card).checks[1].detail,
              "Consulte a recomendação do fabricante da placa.");
    card.metrics.removeLast();
    EXPECT_EQ(CompatibilityService().evaluate(test::rulesMachine("am4_b550_ddr4"), card).checks[1].detail,
              "Consulte a recomendação do fabricante da placa.");
}

TEST(CompatibilityReport, OverallIsTheWorstLevelWhateverTheOrder) {
    using enum CompatibilityLevel;
    const auto overall = [](std::initializer_list<CompatibilityLevel> levels) {
        CompatibilityReport report;
        for (const CompatibilityLevel level : levels) {
            report.checks.append({"t", "d", level});
        }
        return report.overall();
    };
    EXPECT_EQ(overall({}), compatible);
    EXPECT_EQ(overall({compatible, compatible}), compatible);
    EXPECT_EQ(overall({compatible, unknown}), unknown);
    EXPECT_EQ(overall({unknown, warning, compatible}), warning);
    EXPECT_EQ(overall({warning, unknown}), warning);
    EXPECT_EQ(overall({unknown, blocked, warning}), blocked);
    EXPECT_EQ(overall({blocked, compatible}), blocked);
    EXPECT_EQ(toString(compatible), "CompatibilityLevel.compatible");
    EXPECT_EQ(toString(unknown), "CompatibilityLevel.unknown");
}

} // namespace
} // namespace vyn
