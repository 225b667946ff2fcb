/*
 * Keeps the compare screen's choice as part names and looks each spec up again from the category's
 * catalog list on every call. Each choice method sets manualSelection. applyDetected checks that
 * flag together with detectedApplied, so the scanned default is applied at most once and never
 * over a choice the user has made. filteredItems applies the search text and the vendor filter,
 * but always keeps the chosen parts listed.
 */
#include "features/compare/compare_selection_state.h"

#include "domain/hardware_inventory.h"
#include "services/upgrades/component_comparison.h"

#include <algorithm>

namespace vyn {

namespace {

// An unknown name gives a default-constructed spec rather than an error.
ComponentSpec named(const QList<ComponentSpec> &items, const QString &name) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const ComponentSpec &item) {
        return item.name == name;
    });
    return found != items.end() ? *found : ComponentSpec{};
}

} // namespace

QList<ComponentSpec> CompareSelection::items() const {
    return ComponentCatalog::forCategory(category);
}

ComponentSpec CompareSelection::left() const {
    return named(items(), leftName);
}

ComponentSpec CompareSelection::right() const {
    return named(items(), rightName);
}

std::optional<ComponentSpec> CompareSelection::third() const {
    if (!thirdName)
        return std::nullopt;
    return named(items(), *thirdName);
}

QList<ComponentSpec> CompareSelection::filteredItems() const {
    const QList<ComponentSpec> all = items();
    // The query is trimmed and lower-cased, then matched as a substring of the name or the family.
    // For example, "  5600 " matches "Ryzen 5 5600". The vendor comparison ignores case.
    const QString q = query.trimmed().toLower();
    QList<ComponentSpec> kept;
    for (const ComponentSpec &item : all) {
        const bool text = q.isEmpty() || item.name.toLower().contains(q) || item.family.toLower().contains(q);
        const bool vendor = brandFilter == allVendors || item.vendor.toUpper() == brandFilter.toUpper();
        if (text && vendor)
            kept.append(item);
    }
    // Chosen parts that the filters removed are appended at the end so the pickers can still show
    // them. Once a name is appended it counts as listed, so a part chosen on both sides appears
    // only once.
    QList<QString> selected{leftName, rightName};
    if (thirdName)
        selected.append(*thirdName);
    for (const QString &name : selected) {
        const bool listed = std::any_of(kept.begin(), kept.end(), [&](const ComponentSpec &item) {
            return item.name == name;
        });
        if (!listed)
            kept.append(named(all, name));
    }
    return kept;
}

void CompareSelection::changeCategory(ComponentCategory to) {
    manualSelection = true;
    category = to;
    const QList<ComponentSpec> parts = items();
    // An empty catalog leaves both names empty. A one-part catalog puts that same part on both
    // sides.
    leftName = parts.isEmpty() ? QString() : parts.first().name;
    rightName = parts.size() > 1 ? parts.at(1).name : leftName;
    thirdName.reset();
    query.clear();
    brandFilter = allVendors;
}

void CompareSelection::swap() {
    manualSelection = true;
    std::swap(leftName, rightName);
}

void CompareSelection::chooseLeft(const QString &name) {
    manualSelection = true;
    leftName = name;
}

void CompareSelection::chooseRight(const QString &name) {
    manualSelection = true;
    rightName = name;
}

// The processor is tried before the graphics card. The method returns true only when it actually
// changed the selection.
bool CompareSelection::applyDetected(const HardwareInventory &inventory) {
    if (detectedApplied || manualSelection)
        return false;
    for (const ComponentCategory candidate : {ComponentCategory::cpu, ComponentCategory::gpu}) {
        const ComponentSpec *part = detectedCatalogPart(candidate, detectedName(inventory, candidate));
        if (!part)
            continue;
        category = candidate;
        leftName = part->name;
        rightName = detectedPartner(*part).name;
        thirdName.reset();
        detectedApplied = true;
        return true;
    }
    return false;
}

QString detectedName(const HardwareInventory &inventory, ComponentCategory category) {
    return category == ComponentCategory::cpu ? inventory.cpuName : inventory.primaryGpu();
}

} // namespace vyn
