#pragma once

#include <QString>

namespace vyn {

// The product rules' verdict on one offer title.
struct ProductRuleResult {
    bool accepted = false;  // the offer may be kept
    bool isVariant = false; // a variant rather than the exact model
    QString category;       // as the script named it: "memory", "storage", "cpu", ...

    bool operator==(const ProductRuleResult &) const = default;
};

} // namespace vyn
