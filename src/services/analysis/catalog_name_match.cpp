#include "services/analysis/catalog_name_match.h"

#include <QList>

namespace vyn {

namespace {

struct FoldedItem {
    QString foldedName;
    const ComponentSpec *item;
};

QList<FoldedItem> writeItems(CatalogNameForm form, std::optional<ComponentCategory> wanted) {
    QList<FoldedItem> written;
    for (const ComponentSpec &item : ComponentCatalog::items()) {
        if (!wanted || item.category == *wanted) {
            written.append(
                {form == CatalogNameForm::folded ? foldPartName(item.name) : item.name.toLower(), &item});
        }
    }
    return written;
}

// The items (of one category, or all) with their names in one written form, made once: the catalog never
// changes.
const QList<FoldedItem> &writtenItems(CatalogNameForm form, std::optional<ComponentCategory> category) {
    static const QList<FoldedItem> lists[2][3] = {
        {writeItems(CatalogNameForm::folded, ComponentCategory::cpu),
         writeItems(CatalogNameForm::folded, ComponentCategory::gpu),
         writeItems(CatalogNameForm::folded, std::nullopt)},
        {writeItems(CatalogNameForm::lowerCased, ComponentCategory::cpu),
         writeItems(CatalogNameForm::lowerCased, ComponentCategory::gpu),
         writeItems(CatalogNameForm::lowerCased, std::nullopt)},
    };
    const int column = !category ? 2 : (*category == ComponentCategory::cpu ? 0 : 1);
    return lists[form == CatalogNameForm::folded ? 0 : 1][column];
}

const QList<FoldedItem> &foldedItems(ComponentCategory category) {
    return writtenItems(CatalogNameForm::folded, category);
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

const ComponentSpec *closestCatalogName(const QString &text, CatalogNameForm form,
                                        std::optional<ComponentCategory> category) {
    const FoldedItem *kept = nullptr;
    for (const FoldedItem &candidate : writtenItems(form, category)) {
        if (candidate.foldedName == text) {
            return candidate.item;
        }
        if (text.contains(candidate.foldedName) &&
            (kept == nullptr || candidate.foldedName.size() > kept->foldedName.size())) {
            kept = &candidate;
        }
    }
    return kept == nullptr ? nullptr : kept->item;
}

} // namespace vyn
