#pragma once

#include "data/component_catalog.h"

#include <QString>

#include <optional>

namespace vyn {

// How a look-up writes names before comparing them: folded (`foldPartName`) or only lower-cased.
enum class CatalogNameForm { folded, lowerCased };

// The catalog item of a category whose folded name equals `foldedName`, earliest first; null when none.
const ComponentSpec *exactCatalogMatch(const QString &foldedName, ComponentCategory category);

// The catalog item of a category whose folded name contains `foldedName` or is contained in it. Among several
// the longest folded name wins; equal lengths keep the earliest. Null when none.
const ComponentSpec *longestCatalogMatch(const QString &foldedName, ComponentCategory category);

// The catalog item closest to a name written in `form`: the one whose written name equals `text`, else the one
// with the longest written name contained in `text` (the earliest among equal lengths), else null. Without a
// category every item is looked at, in catalog order. "amd ryzen 7 5700x3d 8-core processor" gives "Ryzen 7
// 5700X3D", not the shorter "Ryzen 7 5700X" listed before it.
const ComponentSpec *closestCatalogName(const QString &text, CatalogNameForm form,
                                        std::optional<ComponentCategory> category = std::nullopt);

} // namespace vyn
