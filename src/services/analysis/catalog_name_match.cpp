#include "services/analysis/catalog_name_match.h"

#include <QList>

namespace vyn {

namespace {

struct FoldedItem {
    QString foldedName;
    const ComponentSpec *item;
};

// The items of a category with their folded names, made once: the catalog never changes.
const QList<FoldedItem> &foldedItems(ComponentCategory category) {
    const auto build = [](ComponentCategory wanted) {
        QList<FoldedItem> folded;
        for (const ComponentSpec &item : ComponentCatalog::items()) {
            if (item.category == wanted) {
                folded.append({foldPartName(item.name), &item});
            }
        }
        return folded;
    };
    static const QList<FoldedItem> cpus = build(ComponentCategory::cpu);
    static const QList<FoldedItem> gpus = build(ComponentCategory::gpu);
    return category == ComponentCategory::cpu ? cpus : gpus;
}

} // namespace

const ComponentSpec *exactCatalogMatch(const QString &foldedName, ComponentCategory category) {
    for (const FoldedItem &candidate : foldedItems(category)) {
        if (candidate.foldedName == foldedName) {
            return candidate.item;
        }
    }
    return nullptr;
}

const ComponentSpec *longestCatalogMatch(const QString &foldedName, ComponentCategory category) {
    const FoldedItem *kept = nullptr;
    for (const FoldedItem &candidate : foldedItems(category)) {
        const bool matches =
            foldedName.contains(candidate.foldedName) || candidate.foldedName.contains(foldedName);
        if (matches && (kept == nullptr || candidate.foldedName.size() > kept->foldedName.size())) {
            kept = &candidate;
        }
    }
    return kept == nullptr ? nullptr : kept->item;
}

} // namespace vyn
