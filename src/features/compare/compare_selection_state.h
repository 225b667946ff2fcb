#pragma once

#include "data/component_catalog.h"

#include <QList>
#include <QString>

#include <optional>

namespace vyn {

struct HardwareInventory;

// What the compare screen shows: the category, the parts A and B (and the optional part C of the ranking)
// by catalog name, the catalog tools' search text and vendor filter, and the two toggles. Every operation
// that changes the category replaces all three names, so they always name parts of `category`.
struct CompareSelection {
    static inline const QString allVendors = QStringLiteral("Todas");

    ComponentCategory category = ComponentCategory::cpu;
    QString leftName = QStringLiteral("Ryzen 5 5500");
    QString rightName = QStringLiteral("Ryzen 5 5600");
    std::optional<QString> thirdName;
    QString query;
    QString brandFilter = allVendors;
    bool showFilters = false;
    bool showDetails = false;
    bool detectedApplied = false; // the automatic pair of the scanned PC has been applied
    bool manualSelection = false; // the user chose a category or a part, swapped or used the detected part

    // The parts of `category`, in catalog order.
    QList<ComponentSpec> items() const;
    ComponentSpec left() const;
    ComponentSpec right() const;
    std::optional<ComponentSpec> third() const;

    // The parts the pickers list: those matching the search text (name or family) and the vendor filter, in
    // catalog order, then A, B and C appended, each once, when the filters left them out.
    QList<ComponentSpec> filteredItems() const;

    // A tab of the category picker, the selected one included: the category's first two parts, no part C,
    // no search, every vendor.
    void changeCategory(ComponentCategory to);
    void swap();
    void chooseLeft(const QString &name);
    void chooseRight(const QString &name);

    // The automatic pair of a scan: the PC's processor (else its graphics card) on A and its nearest catalog
    // part on B, once per screen and never after a choice of the user. False when nothing changed.
    bool applyDetected(const HardwareInventory &inventory);
};

// The part of `category` a scan names (the processor for processors, the main graphics card otherwise).
QString detectedName(const HardwareInventory &inventory, ComponentCategory category);

} // namespace vyn
