/*
 * Checks CompareSelection as plain state, without widgets. It covers the default pair and folded
 * flags, and how filteredItems combines search text, vendor filter and the selected parts. It also
 * covers how changeCategory, swap, chooseRight and applyDetected move the sides and set
 * manualSelection and detectedApplied.
 */
#include "features/compare/compare_selection_state.h"

#include "domain/hardware_inventory.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// Reduces parts to their names so a whole filtered list compares in one EXPECT_EQ.
QStringList names(const QList<ComponentSpec> &items) {
    QStringList out;
    for (const ComponentSpec &item : items)
        out.append(item.name);
    return out;
}

// An empty gpu string leaves gpuNames empty, for a machine with no graphics card listed.
HardwareInventory machine(const QString &cpu, const QString &gpu) {
    HardwareInventory pc;
    pc.cpuName = cpu;
    if (!gpu.isEmpty())
        pc.gpuNames = {gpu};
    return pc;
}

TEST(CompareSelection, StartsOnTwoRyzenProcessorsWithEverythingFolded) {
    const CompareSelection s;
    EXPECT_EQ(s.category, ComponentCategory::cpu);
    EXPECT_EQ(s.left().name, "Ryzen 5 5500");
    EXPECT_EQ(s.right().name, "Ryzen 5 5600");
    EXPECT_FALSE(s.third());
    EXPECT_EQ(s.brandFilter, "Todas");
    EXPECT_FALSE(s.showFilters);
    EXPECT_FALSE(s.showDetails);
    EXPECT_EQ(s.filteredItems().size(), 49);
}

// The query is trimmed, so "  5600 " behaves like "5600". When nothing matches, A and B are still
// appended, and C is appended too unless it repeats a side.
TEST(CompareSelection, FiltersKeepTheSelectedPartsAppendedOnce) {
    CompareSelection s;
    s.query = QStringLiteral("  5600 ");
    s.brandFilter = QStringLiteral("Intel");
    EXPECT_EQ(names(s.filteredItems()), (QStringList{"Ryzen 5 5500", "Ryzen 5 5600"}));
    s.thirdName = QStringLiteral("Ryzen 7 5700X");
    EXPECT_EQ(s.filteredItems().size(), 3);
    s.thirdName = QStringLiteral("Ryzen 5 5500"); // already appended as A
    EXPECT_EQ(s.filteredItems().size(), 2);

    CompareSelection nvidia;
    nvidia.brandFilter = QStringLiteral("NVIDIA");
    EXPECT_EQ(names(nvidia.filteredItems()), (QStringList{"Ryzen 5 5500", "Ryzen 5 5600"}));

    CompareSelection search;
    search.query = QStringLiteral("5600");
    const QStringList found = names(search.filteredItems());
    EXPECT_TRUE(found.contains("Ryzen 5 5600X"));
    EXPECT_EQ(found.last(), "Ryzen 5 5500"); // A does not match and comes last
    for (const ComponentSpec &item : search.filteredItems())
        EXPECT_TRUE(item.name.contains("5600") || item.family.contains("5600") || item.name == "Ryzen 5 5500");
}

// A lower-case query matches families regardless of their case; every part other than A and B must
// carry it in its family.
TEST(CompareSelection, SearchLooksAtTheFamilyToo) {
    CompareSelection s;
    s.query = QStringLiteral("v-cache");
    for (const ComponentSpec &item : s.filteredItems())
        if (item.name != s.leftName && item.name != s.rightName) {
            EXPECT_TRUE(item.family.toLower().contains("v-cache")) << item.name.toStdString();
        }
    EXPECT_GT(s.filteredItems().size(), 2);
}

// Changing category clears the search text, the vendor filter and part C, then picks the
// category's first two parts and marks the choice as manual. showDetails is kept.
TEST(CompareSelection, EveryCategoryTapResetsToTheCategorysFirstTwoParts) {
    struct Case {
        ComponentCategory category;
        QString first;
        QString second;
    };
    for (const Case &c : {Case{ComponentCategory::cpu, "Ryzen 5 3600", "Ryzen 5 5500"},
                          Case{ComponentCategory::gpu, "Radeon RX 6600", "Radeon RX 7600"}}) {
        CompareSelection s;
        s.query = QStringLiteral("x");
        s.brandFilter = QStringLiteral("AMD");
        s.thirdName = QStringLiteral("Ryzen 7 5700X");
        s.showDetails = true;
        s.changeCategory(c.category);
        EXPECT_EQ(s.leftName, c.first);
        EXPECT_EQ(s.rightName, c.second);
        EXPECT_FALSE(s.thirdName);
        EXPECT_TRUE(s.query.isEmpty());
        EXPECT_EQ(s.brandFilter, "Todas");
        EXPECT_TRUE(s.manualSelection);
        EXPECT_TRUE(s.showDetails);
    }
}

// Two swaps restore the pair and leave part C alone; swapping also counts as a manual choice.
TEST(CompareSelection, SwappingTwiceRestoresThePairAndLeavesPartC) {
    CompareSelection s;
    s.thirdName = QStringLiteral("Ryzen 7 5700X");
    s.swap();
    EXPECT_EQ(s.leftName, "Ryzen 5 5600");
    EXPECT_EQ(s.rightName, "Ryzen 5 5500");
    s.swap();
    EXPECT_EQ(s.leftName, "Ryzen 5 5500");
    EXPECT_EQ(s.thirdName, "Ryzen 7 5700X");
    EXPECT_TRUE(s.manualSelection);
}

// The first application puts the scanned processor's catalog part on A and the next model on B,
// clears C and returns true. A second scan returns false and changes nothing. A selection already
// chosen by hand refuses from the start.
TEST(CompareSelection, TheScannedPartGoesOnSideAOnceAndNeverAfterAChoice) {
    CompareSelection s;
    s.thirdName = QStringLiteral("Ryzen 7 5700X");
    ASSERT_TRUE(s.applyDetected(machine("AMD Ryzen 5 5600 6-Core Processor", "NVIDIA GeForce RTX 3060")));
    EXPECT_EQ(s.leftName, "Ryzen 5 5600");
    EXPECT_EQ(s.rightName, "Ryzen 5 5600X");
    EXPECT_FALSE(s.thirdName);
    EXPECT_FALSE(s.manualSelection);
    EXPECT_FALSE(s.applyDetected(machine("Intel(R) Core(TM) i5-12400F", {})));
    EXPECT_EQ(s.leftName, "Ryzen 5 5600");

    CompareSelection chosen;
    chosen.chooseRight(QStringLiteral("Ryzen 7 5700X"));
    EXPECT_FALSE(chosen.applyDetected(machine("AMD Ryzen 5 5600 6-Core Processor", {})));
    EXPECT_EQ(chosen.leftName, "Ryzen 5 5500");
}

// A processor outside the catalog hands over to the graphics card: the category switches and the
// search text stays. When neither part is found, the call returns false and detectedApplied stays
// false.
TEST(CompareSelection, AProcessorOutsideTheCatalogHandsOverToTheGraphicsCard) {
    CompareSelection s;
    s.query = QStringLiteral("ryzen");
    ASSERT_TRUE(s.applyDetected(machine("Processador não identificado", "NVIDIA GeForce RTX 3060")));
    EXPECT_EQ(s.category, ComponentCategory::gpu);
    EXPECT_EQ(s.leftName, "GeForce RTX 3060 12 GB");
    EXPECT_EQ(s.query, "ryzen"); // the tools stay as they were
    EXPECT_EQ(s.right().category, ComponentCategory::gpu);

    CompareSelection none;
    EXPECT_FALSE(none.applyDetected(machine("Processador não identificado", "Intel(R) UHD Graphics 630")));
    EXPECT_FALSE(none.detectedApplied);
}

} // namespace
} // namespace vyn
