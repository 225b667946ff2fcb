#pragma once

#include "data/component_catalog.h"

#include <QString>

namespace vyn {

// The catalog item of a category whose folded name equals `foldedName`, earliest first; null when none.
const ComponentSpec *exactCatalogMatch(const QString &foldedName, ComponentCategory category);

// The catalog item of a category whose folded name contains `foldedName` or is contained in it. Among several
// the longest folded name wins; equal lengths keep the earliest. Null when none.
const ComponentSpec *longestCatalogMatch(const QString &foldedName, ComponentCategory category);

} // namespace vyn
