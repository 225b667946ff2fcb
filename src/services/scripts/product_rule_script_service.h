#pragma once

#include "domain/product_rule_result.h"
#include "services/scripts/script_support.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vyn {

// The facts the product-rule script reads, computed from the normalised search text and offer title. They are
// handed to the script as global variables of these names, in this order.
struct ProductRuleFacts {
    bool queryMemory = false;            // query_memory
    bool queryStorage = false;           // query_storage
    bool queryMotherboard = false;       // query_motherboard
    bool queryPowerSupply = false;       // query_power_supply
    bool queryGpu = false;               // query_gpu
    bool queryCpu = false;               // query_cpu
    bool queryPortable = false;          // query_portable
    bool queryBundle = false;            // query_bundle
    bool titleBundle = false;            // title_bundle
    bool titlePortableProduct = false;   // title_portable_product
    bool titleMemory = false;            // title_memory
    bool titlePortableMemory = false;    // title_portable_memory
    bool titleServerMemory = false;      // title_server_memory
    qint64 expectedMemoryGeneration = 0; // expected_memory_generation
    qint64 titleMemoryGeneration = 0;    // title_memory_generation
    qint64 expectedMemoryCapacity = 0;   // expected_memory_capacity
    bool titleCapacityMatches = false;   // title_capacity_matches

    bool operator==(const ProductRuleFacts &) const = default;
};

// The product rules of the price search: the script "lua/product_rules.lua", parsed once per process, judges
// every offer title against the text the user searched for.
class LuaProductRuleService {
public:
    using AssetLoader = ScriptAssetLoader;

    // The one loaded service. Callers that arrive while the first load runs share it; a failed load (missing
    // asset, syntax error) is passed on and forgotten, so the next call loads again.
    static QCoro::Task<std::shared_ptr<const LuaProductRuleService>> load();

    // A service running the given script text; fails with the parser's error. For callers that bring their
    // own rules.
    static std::shared_ptr<const LuaProductRuleService> fromSource(const QString &source);

    // Replaces the bundle reader (nullptr restores the application's resources) and empties the load cache.
    static void setAssetLoader(AssetLoader loader);

    // Judges one offer title against the search text; both are taken raw. Fails with the script's own error,
    // or with a FormatError when its answer is not a text of four "|"-separated fields.
    ProductRuleResult evaluate(const QString &query, const QString &title) const;

    // The facts evaluate hands to the script.
    static ProductRuleFacts facts(const QString &query, const QString &title);

    // Lower case, Portuguese accents dropped, every run of other characters than a-z and 0-9 one blank,
    // trimmed.
    static QString normalize(const QString &text);
    // The capacities in GB a normalised text names, kits multiplied out: "kit 2 x 8 gb" gives {8, 16}.
    static QSet<qint64> capacities(const QString &normalized);
    // 3, 4 or 5 from the first "ddr" generation of a normalised text, else 0.
    static qint64 memoryGeneration(const QString &normalized);
    // The first capacity in GB of a normalised text, else 0.
    static qint64 firstCapacity(const QString &normalized);

    ~LuaProductRuleService();

private:
    struct Chunk;
    explicit LuaProductRuleService(const QString &source);

    std::shared_ptr<const Chunk> chunk_;
};

// The name the price search uses for the same service.
using ProductRuleScriptService = LuaProductRuleService;

} // namespace vyn
