/*
 * Checks three methods of MotherboardPlatformService. detectChipset pulls a chipset code out of a
 * board product name, and inspect pairs that code with a platform name or falls back to the
 * scanned socket. evaluateCpu rates a processor against the board's chipset as compatible,
 * warning, blocked or unknown, with a title and a Portuguese detail sentence for each verdict.
 * Boards and processors come from two helpers built from a product name, a socket and a processor
 * name. One test also reads the component catalog to gather every processor whose family mentions
 * AM5.
 */
#include "services/analysis/motherboard_platform_service.h"

#include "services/scripts/rules_machines.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace vyn {
namespace {

// Builds a scanned machine with an empty manufacturer, so detection works from the product string
// and the optional socket only. The socket defaults to empty.
HardwareInventory boardMachine(const QString &product, const QString &socket = {}) {
    return test::scannedMachine(QJsonObject{
        {"cpu", QJsonObject{{"socket", socket}}},
        {"motherboard", QJsonObject{{"manufacturer", ""}, {"product", product}}},
    });
}

// A cpu ComponentSpec with only category and name set, so evaluateCpu must classify the processor
// from its name alone.
ComponentSpec processorNamed(const QString &name) {
    ComponentSpec spec;
    spec.category = ComponentCategory::cpu;
    spec.name = name;
    return spec;
}

TEST(MotherboardPlatformService, DetectsTheChipsetCodeOfABoardName) {
    const MotherboardPlatformService service;
    // Matching ignores case (prime h410m-e). A trailing E after the digits is kept (B650E, X670E),
    // while a trailing M or an -E after a hyphen is dropped. B550X and GA-970A yield nothing. A
    // code can follow a maker prefix.
    const QList<std::pair<QString, QString>> cases = {
        {"B450M-A PRO MAX", "B450"},
        {"H81M-K", "H81"},
        {"ROG STRIX Z790-E GAMING WIFI", "Z790"},
        {"prime h410m-e", "H410"},
        {"B365M PRO4", "B365"},
        {"MAG B650E TOMAHAWK", "B650E"},
        {"PRIME X670E-PRO", "X670E"},
        {"B650M-HDV/M.2", "B650"},
        {"Z390-I GAMING", "Z390"},
        {"GA-970A-DS3P", ""},
        {"B550X PLUS", ""},
        {"Gigabyte Technology Co., Ltd. B550M AORUS ELITE", "B550"},
        {"To Be Filled By O.E.M.", ""},
        {"", ""},
    };
    for (const auto &[board, chipset] : cases) {
        EXPECT_EQ(service.detectChipset(board), chipset) << board.toStdString();
    }
}

TEST(MotherboardPlatformService, InspectNamesThePlatformOrFallsBackToTheSocket) {
    const MotherboardPlatformService service;
    // With a known chipset the platform comes from the chipset even when the socket is empty. For
    // an unrecognised board the scanned socket string is returned unchanged, and empty input gives
    // an empty profile.
    const QList<std::tuple<QString, QString, MotherboardProfile>> cases = {
        {"B450M-A PRO MAX", "AM4", {"B450", "AMD AM4"}},
        {"990FX EXTREME9", "", {"990FX", "AMD AM3+"}},
        {"X870E TAICHI", "AM5", {"X870E", "AMD AM5"}},
        {"H61M-DS2", "", {"H61", "Intel LGA1155"}},
        {"B85M-G", "", {"B85", "Intel LGA1150"}},
        {"Z270 GAMING", "", {"Z270", "Intel LGA1151 · 6ª/7ª geração"}},
        {"B360M", "", {"B360", "Intel LGA1151 · 8ª/9ª geração"}},
        {"PRIME H410M-E", "LGA1200", {"H410", "Intel LGA1200"}},
        {"PRO B760M-P", "", {"B760", "Intel LGA1700"}},
        {"Z890 AORUS", "", {"Z890", "Intel LGA1851"}},
        {"X99-A", "", {"X99", "Intel LGA2011-3"}},
        {"X79 DELUXE", "", {"X79", "Intel LGA2011"}},
        {"X299 PRO", "", {"X299", "Intel LGA2066"}},
        {"Desconhecida 123", "Socket AM4", {"", "Socket AM4"}},
        {"", "", {"", ""}},
    };
    for (const auto &[board, socket, profile] : cases) {
        EXPECT_EQ(service.inspect(boardMachine(board, socket)), profile) << board.toStdString();
    }
}

// One evaluateCpu expectation: the board product name, the processor name and the level the pair
// should get.
struct SupportCase {
    QString board;
    QString processor;
    CompatibilityLevel level;
};

TEST(MotherboardPlatformService, RatesProcessorFamiliesPerChipset) {
    using enum CompatibilityLevel;
    // The same processor gets different levels per board: Ryzen 5 5600 is warning on B450 and
    // A320, blocked on B650 and unknown on an Intel H410 board. Pairs that cross vendors are
    // unknown, not blocked.
    const QList<SupportCase> cases = {
        // AMD
        {"B450M-A PRO MAX", "Ryzen 5 5600", warning},
        {"B450M-A PRO MAX", "Ryzen 5 1600", blocked},
        {"B450M-A PRO MAX", "Ryzen 5 3600", compatible},
        {"B450M-A PRO MAX", "Ryzen 3 2200G", compatible},
        {"A320M-K", "Ryzen 5 3400G", compatible},
        {"A320M-K", "Ryzen 5 3600", warning},
        {"A320M-K", "Ryzen 5 1600", compatible},
        {"A320M-K", "Ryzen 5 5600", warning},
        {"X570 AORUS ELITE", "Ryzen 5 2400G", blocked},
        {"X570 AORUS ELITE", "Ryzen 7 2700X", compatible},
        {"X570 AORUS ELITE", "Ryzen 5 1600", blocked},
        {"B550M AORUS ELITE", "Ryzen 5 3600", compatible},
        {"B550M AORUS ELITE", "Ryzen 5 3400G", blocked},
        {"B550M AORUS ELITE", "Ryzen 7 5700X3D", compatible},
        {"B650M-HDV", "Ryzen 7 7800X3D", compatible},
        {"B650M-HDV", "Ryzen 5 5600", blocked},
        {"A620M-E", "Ryzen 9 9950X3D", compatible},
        {"990FX EXTREME9", "AMD FX-6300", compatible},
        {"970 GAMING", "AMD FX-6300", compatible},
        {"B450M-A PRO MAX", "AMD FX-6300", blocked},
        {"990FX EXTREME9", "Ryzen 5 3600", unknown},
        {"PRIME H410M-E", "Ryzen 5 5600", unknown},
        // Intel
        {"B660M DS3H", "Intel Core i5-12400F", compatible},
        {"B660M DS3H", "Intel Core i7-13700K", warning},
        {"B660M DS3H", "Intel Core i5-14600K", warning},
        {"B760M DS3H", "Intel Core i5-13400F", compatible},
        {"B760M DS3H", "Intel Core i5-14400F", warning},
        {"Z390 GAMING X", "Intel Core i5-12400F", blocked},
        {"Z390 GAMING X", "Intel Core i3-9100F", warning},
        {"H61M-DS2", "Intel Core i3-2100", compatible},
        {"H61M-DS2", "Intel Core i3-3240", warning},
        {"B75M-D3H", "Intel Core i3-3240", compatible},
        {"H81M-K", "Intel Core i3-4130", compatible},
        {"H81M-K", "Intel Core i5-5675C", warning},
        {"H81M-K", "Intel Core i3-6100", blocked},
        {"H110M-K", "Intel Core i3-7100", warning},
        {"B250M-D3H", "Intel Core i3-7100", compatible},
        {"PRIME H410M-E", "Intel Core i3-10100F", compatible},
        {"PRIME H410M-E", "Intel Core i5-11400F", blocked},
        {"B560M-A", "Intel Core i5-11400F", compatible},
        {"Z890 AORUS", "Intel Core Ultra 7 265K", compatible},
        {"ROG STRIX Z790-E", "Intel Core Ultra 5 245K", blocked},
        {"Z890 AORUS", "Intel Core i5-14600K", unknown},
        {"X99-A", "Intel Core i7-5820K", unknown},
        {"B550M AORUS ELITE", "Intel Core i5-12400F", unknown},
        // Xeon
        {"X99-A", "Intel Xeon E5-2670 v3", compatible},
        {"X99-A", "Intel Xeon E5-2680 v4", warning},
        {"X99-A", "Intel Xeon E3-1230 v2", blocked},
        {"X79 DELUXE", "Intel Xeon E3-1230 v2", unknown},
        {"X79 DELUXE", "Intel Xeon E5-2670 v3", blocked},
        {"H61M-DS2", "Intel Xeon E3-1230 v2", warning},
        {"B85M-G", "Intel Xeon E3-1240 v3", warning},
        {"B85M-G", "Intel Xeon E5-2680 v4", blocked},
        {"B550M AORUS ELITE", "Intel Xeon E5-2680 v4", unknown},
    };
    const MotherboardPlatformService service;
    for (const SupportCase &c : cases) {
        const CompatibilityCheck check =
            service.evaluateCpu(boardMachine(c.board), processorNamed(c.processor));
        EXPECT_EQ(check.level, c.level) << c.board.toStdString() << " / " << c.processor.toStdString();
        // In every case here the title depends only on the level: warning reads Chipset e BIOS and
        // each other level reads Chipset e geração.
        EXPECT_EQ(check.title,
                  c.level == CompatibilityLevel::warning ? "Chipset e BIOS" : "Chipset e geração")
            << c.board.toStdString() << " / " << c.processor.toStdString();
    }
}

// The AM4 chipsets cannot take the AM5 processors of the catalog (Ryzen 7000 and 9000), whatever their
// firmware.
TEST(MotherboardPlatformService, BlocksAm5ProcessorsOnEveryAm4Chipset) {
    const MotherboardPlatformService service;
    const QStringList am4Boards = {"A320M-K",     "B350 TOMAHAWK", "X370 TAICHI",       "B450M-A PRO MAX",
                                   "X470 GAMING", "A520M-HDV",     "B550M AORUS ELITE", "X570 AORUS ELITE"};
    // A catalog processor counts as AM5 when its family string contains AM5.
    QStringList am5Processors;
    for (const ComponentSpec &item : ComponentCatalog::forCategory(ComponentCategory::cpu)) {
        if (item.family.contains("AM5")) {
            am5Processors << item.name;
        }
    }
    // Pins the catalog to nine AM5 processors, so adding or removing one fails here before the
    // loops run.
    ASSERT_EQ(am5Processors.size(), 9);
    for (const QString &board : am4Boards) {
        for (const QString &processor : am5Processors) {
            const CompatibilityCheck check =
                service.evaluateCpu(boardMachine(board), processorNamed(processor));
            EXPECT_EQ(check.level, CompatibilityLevel::blocked)
                << board.toStdString() << " / " << processor.toStdString();
        }
    }
    // The expected detail is built from detectChipset's own output, followed by the fixed blocked
    // sentence.
    const QString chipset = service.detectChipset("B550M AORUS ELITE");
    EXPECT_EQ(
        service.evaluateCpu(boardMachine("B550M AORUS ELITE"), processorNamed("Ryzen 7 7800X3D")).detail,
        chipset +
            " não pertence à plataforma suportada por Ryzen 7 7800X3D, mesmo que o encaixe físico pareça "
            "igual.");
}

TEST(MotherboardPlatformService, WritesOneDetailPerVerdict) {
    const MotherboardPlatformService service;
    // One B450 board with one processor per verdict, each giving its own sentence form:
    // compatible, warning, blocked and an unknown cross-vendor pair.
    const HardwareInventory b450 = boardMachine("B450M-A PRO MAX");
    EXPECT_EQ(service.evaluateCpu(b450, processorNamed("Ryzen 5 3600")).detail,
              "B450 aceita a família de Ryzen 5 3600.");
    EXPECT_EQ(
        service.evaluateCpu(b450, processorNamed("Ryzen 5 5600")).detail,
        "B450 pode aceitar Ryzen 5 5600, mas exige confirmação da revisão da placa e da versão da BIOS.");
    EXPECT_EQ(service.evaluateCpu(b450, processorNamed("Ryzen 5 1600")).detail,
              "B450 não pertence à plataforma suportada por Ryzen 5 1600, mesmo que o encaixe físico pareça "
              "igual.");
    EXPECT_EQ(service.evaluateCpu(b450, processorNamed("Intel Core i5-12400F")).detail,
              "B450 foi detectado, mas esta combinação ainda precisa ser confirmada no fabricante.");

    // A processor whose generation the service cannot place gets an unknown level with a sentence
    // different from the cross-vendor one.
    const CompatibilityCheck uncertain = service.evaluateCpu(b450, processorNamed("Athlon 3000G"));
    EXPECT_EQ(uncertain.level, CompatibilityLevel::unknown);
    EXPECT_EQ(uncertain.title, "Chipset e geração");
    EXPECT_EQ(uncertain.detail, "B450 detectado, mas a geração de Athlon 3000G é incerta.");
}

TEST(MotherboardPlatformService, AnUnknownBoardAsksToConfirmTheProcessorList) {
    const MotherboardPlatformService service;
    // An unrecognised board yields unknown and repeats its product name in the detail. With an
    // empty name, the phrase Placa-mãe não identificada takes its place.
    const CompatibilityCheck named =
        service.evaluateCpu(boardMachine("Placa XYZ"), processorNamed("Ryzen 5 5600"));
    EXPECT_EQ(named.level, CompatibilityLevel::unknown);
    EXPECT_EQ(named.title, "Chipset e geração");
    EXPECT_EQ(named.detail, "Placa XYZ: confirme a lista de CPUs e a versão mínima da BIOS no fabricante.");

    const CompatibilityCheck unnamed = service.evaluateCpu(boardMachine(""), processorNamed("AMD FX-6300"));
    EXPECT_EQ(
        unnamed.detail,
        "Placa-mãe não identificada: confirme a lista de CPUs e a versão mínima da BIOS no fabricante.");
}

} // namespace
} // namespace vyn
