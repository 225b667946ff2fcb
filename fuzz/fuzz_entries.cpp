/*
 * Fuzz entry points: each takes one input byte array, passes it to a parser, reader or check of
 * the application, ignores the errors those parts are expected to raise, and calls require to
 * throw FuzzFault when a stated property breaks. The entries table maps a name to each function;
 * fuzzEntries returns the whole table and findFuzzEntry looks up one entry by exact name. Script
 * runs are bounded by a step count and, in address sanitizer builds, by bytes allocated, counted
 * through malloc hooks installed on the first run. Coroutine tasks are driven to their end
 * synchronously by finishNow, which requires that they never wait.
 */
#include "fuzz_entries.h"

#include "data/component_catalog.h"
#include "domain/errors.h"
#include "domain/hardware_inventory.h"
#include "domain/technical_machine_report.h"
#include "lua/lua_engine.h"
#include "platform/windows_cleanup_rules.h"
#include "services/analysis/bottleneck_service.h"
#include "services/analysis/compatibility_service.h"
#include "services/analysis/game_performance_service.h"
#include "services/analysis/motherboard_platform_service.h"
#include "services/analysis/upgrade_recommendation_service.h"
#include "services/scripts/lua_analyzer_service.h"
#include "services/scripts/product_rule_script_service.h"
#include "services/store/store_readers.h"
#include "services/technician/general_diagnostic_service.h"
#include "services/update/app_update_service.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <atomic>
#include <cstring>
#include <exception>
#include <optional>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the address sanitizer through __has_feature.
#define VYN_FUZZ_COUNTS_BYTES 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC reports the address sanitizer through __SANITIZE_ADDRESS__ instead.
#define VYN_FUZZ_COUNTS_BYTES 1
#endif

#ifdef VYN_FUZZ_COUNTS_BYTES
// Declared by hand because only the sanitizer runtime provides it; used only when byte counting is
// on.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, size_t),
                                                         void (*freeHook)(const volatile void *));
#endif

namespace vyn::fuzz {

namespace {

// ----- shared helpers

QString text(const QByteArray &input) {
    return QString::fromUtf8(input);
}

// A broken promise throws FuzzFault with the given text, which the fuzzer treats as a finding.
void require(bool promise, const char *what) {
    if (!promise)
        throw FuzzFault(what);
}

// The text before the first line break, and the rest after it.
std::pair<QString, QString> splitFirstLine(const QString &input) {
    // Only '\n' splits; a '\r' just before it is dropped, so "a\r\nb" gives "a" and "b". Without a
    // line break the whole input is the first part and the rest is empty.
    const qsizetype end = input.indexOf(QLatin1Char('\n'));
    if (end < 0)
        return {input, QString()};
    QString first = input.left(end);
    if (first.endsWith(QLatin1Char('\r')))
        first.chop(1);
    return {first, input.mid(end + 1)};
}

// Scripts come from the Qt resource tree; a missing one throws FuzzFault.
QString bundledScript(const char *name) {
    QFile file(QStringLiteral(":/assets/lua/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw FuzzFault(std::string("bundled script missing: ") + name);
    return QString::fromUtf8(file.readAll());
}

// Bytes allocated since the process began, when the build counts them (the sanitizer builds); 0 otherwise.
std::atomic<long long> allocatedBytes{0};

#ifdef VYN_FUZZ_COUNTS_BYTES
// Every allocation adds its size and frees subtract nothing, so the total only grows and a run's
// use is the difference between two readings.
void countAllocation(const volatile void *, size_t size) {
    allocatedBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
}
void countRelease(const volatile void *) {}
#endif

// The function-local static installs the hooks on the first call only; later calls do nothing.
void countAllocations() {
#ifdef VYN_FUZZ_COUNTS_BYTES
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease) != 0;
    (void)installed;
#endif
}

// Drives a task that needs no event loop (every wait inside it is ready at once) to its end.
template <typename T> T finishNow(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr failure;
    // The wrapper keeps either the value or the exception, so a failure inside the task reaches
    // the caller after driving.
    auto drive = [](QCoro::Task<T> inner, std::optional<T> &out, std::exception_ptr &error) -> QCoro::Task<void> {
        try {
            out.emplace(co_await std::move(inner));
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::Task<void> driving = drive(std::move(task), value, failure);
    // If the task suspended, value would be unset; the check turns that into a finding instead.
    require(driving.isReady(), "a task that should finish at once waited");
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

// ----- scripts

void scriptParse(const QByteArray &input) {
    try {
        // Malformed scripts raise FormatException, which is expected; any other exception reaches
        // the fuzzer.
        lua::parse(text(input));
    } catch (const lua::FormatException &) {
    }
}

// Ends a script run that has spent its steps or bytes.
struct RunBoundReached {};

void scriptRun(const QByteArray &input) {
    countAllocations();
    std::optional<lua::Block> block;
    try {
        // Parsing happens first so that an unparsable input returns before any thread hop or
        // environment setup.
        block.emplace(lua::parse(text(input)));
    } catch (const lua::FormatException &) {
        return;
    }
    lua::runOnScriptThread([&] {
        lua::LuaEnv env = lua::LuaEnv::withStdlib({{QStringLiteral("cpuName"), lua::Value(QStringLiteral("Ryzen 5 5600"))},
                                                   {QStringLiteral("ramGb"), lua::Value(16)}});
        long long steps = 0;
        // The baseline makes the byte limit apply to this run alone, not to all allocations since
        // the process began.
        const long long startBytes = allocatedBytes.load(std::memory_order_relaxed);
        env.onStep = [&steps, startBytes] {
            // Each step counts; the run ends when steps exceed kScriptRunSteps or bytes grown
            // exceed kScriptRunBytes. Without the hooks allocatedBytes stays 0, so only the step
            // bound applies.
            if (++steps > kScriptRunSteps ||
                allocatedBytes.load(std::memory_order_relaxed) - startBytes > kScriptRunBytes)
                throw RunBoundReached{};
        };
        try {
            const lua::Value result = lua::evaluate(*block, env);
            // Turning the result into text also exercises the conversion of whatever value the
            // script returned.
            lua::scriptText(result);
        } catch (const lua::LuaException &) {
        } catch (const RunBoundReached &) {
        }
    });
}

// ----- scan record and its analyses

void inventoryAnalysis(const QByteArray &input) {
    const QJsonDocument document = QJsonDocument::fromJson(input);
    // A top-level value other than an object is refused before the record is read.
    if (!document.isObject())
        return;
    const HardwareInventory inventory = HardwareInventory::fromJson(document.object());
    // Results are discarded: these calls are exercised only for crashes and sanitizer reports.
    inventory.primaryGpu();
    inventory.hasDedicatedGpu();
    if (const std::optional<StorageDevice> storage = inventory.systemStorage()) {
        storage->brand();
        storage->technologyLabel();
        storage->displayCapacity();
    }
    for (const GpuDevice &gpu : inventory.gpus) {
        gpu.detectionScore();
        gpu.isDedicated();
        gpu.isIntegrated();
        gpu.isSoftwareAdapter();
    }

    const CompatibilityService compatibility;
    const MotherboardPlatformService platform;
    // Every catalog item is checked for compatibility; CPU items also go through the platform
    // check.
    for (const ComponentSpec &spec : ComponentCatalog::items()) {
        compatibility.evaluate(inventory, spec);
        if (spec.category == ComponentCategory::cpu)
            platform.evaluateCpu(inventory, spec);
    }
    platform.inspect(inventory);
    BottleneckService{}.analyze(inventory);
    const GamePerformanceService games;
    games.estimate(inventory);
    games.rating(inventory);
    const QList<UpgradeRecommendation> upgrades = UpgradeRecommendationService{}.evaluate(inventory);
    // Any inventory, however odd, must yield two to five suggestions.
    require(upgrades.size() >= 2 && upgrades.size() <= 5, "not two to five upgrade suggestions");

    // Loaded once per process; the static keeps later inputs from reading the resource again.
    static const QString analyzerScript = bundledScript("system_analyzer.lua");
    // The loader returns the script without waiting, which is what lets finishNow drive analyze.
    const LuaAnalyzerService analyzer([](QString) -> QCoro::Task<QString> { co_return analyzerScript; });
    const LuaAnalysis analysis = finishNow(analyzer.analyze(inventory));
    require(analysis.score >= 0 && analysis.score <= 100, "health score outside 0..100");
}

// ----- store pages

// The pages of a store input: the first line is the query, the rest the page text; readers of several pages
// take the parts between lines "<!--vyn-page-->".
struct StoreInput {
    QString query;
    QStringList pages;
};

// Pages split at the marker line, so "q\nA\n<!--vyn-page-->\nB" gives query "q" and pages "A" and
// "B"; without a marker the whole rest is one page.
StoreInput storeInput(const QByteArray &input) {
    auto [query, rest] = splitFirstLine(text(input));
    return {query, rest.split(QStringLiteral("\n<!--vyn-page-->\n"))};
}

// Product rules that accept most titles, reject some and fail on a few, always the same way for one title.
ProductRuleResult judgeTitle(const QString &, const QString &title) {
    // The seed is fixed, so one title always gets the same answer. For a hash of 35: 35 % 31 is 4,
    // no throw; 35 % 5 is 0, so the first field is false; 35 % 7 is 0, so the second is true.
    const size_t hash = qHash(title, 0);
    if (hash % 31 == 7)
        throw FormatError(QStringLiteral("Resposta inválida do classificador Lua."));
    return ProductRuleResult{hash % 5 != 0, hash % 7 == 0, QStringLiteral("cpu")};
}

void checkOffers(const QList<StoreOfferPtr> &offers) {
    // Any reader's result must hold at most five offers and none of them null.
    require(offers.size() <= 5, "a reader returned more than five offers");
    for (const StoreOfferPtr &offer : offers)
        require(offer != nullptr, "a reader returned a null offer");
}

template <typename Reader> void readStore(const QByteArray &input, Reader reader) {
    const StoreInput store = storeInput(input);
    // Format and store access errors are the readers' expected ways of refusing a page.
    try {
        checkOffers(reader(store));
    } catch (const FormatError &) {
    } catch (const store::StoreAccessException &) {
    }
}

void storeKabum(const QByteArray &input) {
    // Single-page readers get the pages joined with nothing, so the marker lines are gone from the
    // text they see.
    readStore(input, [](const StoreInput &s) { return store::readKabumPage(s.pages.join(QString()), s.query, judgeTitle); });
}
void storePichau(const QByteArray &input) {
    readStore(input, [](const StoreInput &s) { return store::readPichauPages(s.pages, s.query, judgeTitle); });
}
void storeTerabyte(const QByteArray &input) {
    readStore(input,
              [](const StoreInput &s) { return store::readTerabytePage(s.pages.join(QString()), s.query, judgeTitle); });
}
void storeMercadoLivre(const QByteArray &input) {
    readStore(input, [](const StoreInput &s) {
        return store::readMercadoLivrePage(s.pages.join(QString()), s.query, judgeTitle);
    });
}
void storeAmazon(const QByteArray &input) {
    readStore(input,
              [](const StoreInput &s) { return store::readAmazonPage(s.pages.join(QString()), s.query, judgeTitle); });
}
void storeMagalu(const QByteArray &input) {
    readStore(input, [](const StoreInput &s) { return store::readMagaluPages(s.pages, s.query, judgeTitle); });
}

// ----- updater

bool isSha256Text(const std::optional<QString> &digest) {
    // An absent digest passes; a present one must be exactly 64 lowercase hex digits.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return !digest || form.match(*digest).hasMatch();
}

// An unparsable version gives no order instead of an exception, so the order properties can be
// compared.
std::optional<int> versionOrder(const QString &left, const QString &right) {
    try {
        return compareAppVersions(left, right);
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

// The feed, then three versions, then a checksum file, in parts split at lines "----".
void updateFeed(const QByteArray &input) {
    // Missing parts read as empty strings through QStringList::value.
    const QStringList parts = text(input).split(QStringLiteral("\n----\n"));
    const AppUpdateSettings settings;
    // The feed is read against both a release and a prerelease running version.
    for (const QString &running : {QStringLiteral("1.0.0"), QStringLiteral("1.0.0-beta.2")}) {
        try {
            const AppUpdateFeedReading reading = readAppUpdateFeed(parts.value(0), running, settings);
            if (reading.newest) {
                require(reading.newest->downloadUri.scheme() == QLatin1String("https") &&
                            reading.newest->pageUri.scheme() == QLatin1String("https"),
                        "an offered release has an address other than https");
                require(reading.newest->digest || reading.newest->checksumUri, "an offered release has no SHA-256");
                // An unparsable order counts as 0, so such a release must not be called newer.
                require((versionOrder(reading.newest->version, running).value_or(0) > 0) == reading.newer,
                        "the release called newer does not order after the running version");
            }
        } catch (const FormatError &) {
        }
    }

    // Missing lines read as empty strings, so fewer than three versions still run the checks.
    const QStringList versions = parts.value(1).split(QLatin1Char('\n'));
    const QString a = versions.value(0), b = versions.value(1), c = versions.value(2);
    const std::optional<int> ab = versionOrder(a, b), ba = versionOrder(b, a);
    // Validity must not depend on argument order.
    require(ab.has_value() == ba.has_value(), "a version is valid on one side only");
    if (ab) {
        require(*ab == -*ba, "version order is not antisymmetric");
        require(versionOrder(a, a) == 0, "a version does not equal itself");
        const std::optional<int> bc = versionOrder(b, c), ac = versionOrder(a, c);
        // Transitivity is checked only when a orders at or before b and b at or before c.
        if (bc && ac && *ab <= 0 && *bc <= 0)
            require(*ac <= 0, "version order is not transitive");
    }

    // Both digest readers must return either nothing or a well-formed SHA-256 text.
    require(isSha256Text(appUpdateChecksumFileSha256(parts.value(2))), "checksum file digest of another form");
    require(isSha256Text(appUpdatePublishedSha256(parts.value(2))), "published digest of another form");
}

// ----- product rules

void productRules(const QByteArray &input) {
    // Built once from the bundled rules and shared by every later input.
    static const std::shared_ptr<const LuaProductRuleService> rules =
        LuaProductRuleService::fromSource(bundledScript("product_rules.lua"));
    const auto [query, title] = splitFirstLine(text(input));
    const ProductRuleFacts facts = LuaProductRuleService::facts(query, title);
    // Reading the facts twice from the same pair must give equal results.
    require(facts == LuaProductRuleService::facts(query, title), "facts differ between two readings");
    const QString normalized = LuaProductRuleService::normalize(title);
    LuaProductRuleService::capacities(normalized);
    LuaProductRuleService::firstCapacity(normalized);
    const qint64 generation = LuaProductRuleService::memoryGeneration(normalized);
    require(generation == 0 || (generation >= 3 && generation <= 5), "memory generation outside 0, 3, 4, 5");
    // The bundled rules answer every pair: a failure here would end a store's reading.
    rules->evaluate(query, title);
}

// ----- technician

// The machine inventory script's answer, as the general diagnostic reads it.
void machineReport(const QByteArray &input) {
    const QJsonDocument document = QJsonDocument::fromJson(input);
    if (!document.isObject())
        return;
    // A default instant keeps the reading independent of the clock.
    const TechnicalMachineReport report =
        TechnicalMachineReport::fromJson(document.object(), TechnicalInstant{});
    report.toText();
    report.overallSeverity();
    require(report.stability.eventCount() >= 0, "a negative count of stability events");
    const GeneralDiagnosticStepResult step = GeneralDiagnosticService::machineStep(report);
    // Metric values are text, so a leading '-' is taken as a negative count.
    for (const auto &[label, value] : step.metrics)
        require(!value.startsWith(QLatin1Char('-')), "a negative count in the machine step");
}

// ----- cleanup paths

// A path text (UTF-8) in the long-path form: a path already in that form comes back unchanged, and making the
// form twice changes nothing more.
void cleanupPath(const QByteArray &input) {
    namespace wc = platform::windows_cleanup;
    // Invalid UTF-8 has already been replaced by text(), so any byte input gives some path.
    const std::wstring path = text(input).toStdWString();
    const std::wstring extended = wc::extendedPath(path);
    // Making the long-path form must be idempotent.
    require(wc::extendedPath(extended) == extended, "the long-path form of a long-path form differs");
    // Both "\\?\" and "\\.\" prefixes count as already extended.
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        require(extended == path, "a path already in the long-path form was changed");
}

// Names must be unique, since findFuzzEntry returns the first match.
constexpr FuzzEntry entries[] = {
    {"script_parse", scriptParse},
    {"script_run", scriptRun},
    {"inventory_analysis", inventoryAnalysis},
    {"store_kabum", storeKabum},
    {"store_pichau", storePichau},
    {"store_terabyte", storeTerabyte},
    {"store_mercadolivre", storeMercadoLivre},
    {"store_amazon", storeAmazon},
    {"store_magalu", storeMagalu},
    {"update_feed", updateFeed},
    {"product_rules", productRules},
    {"machine_report", machineReport},
    {"cleanup_path", cleanupPath},
};

} // namespace

// The span covers the static table, so it stays valid for the life of the program.
std::span<const FuzzEntry> fuzzEntries() {
    return entries;
}

// Linear search by exact C-string match; an unknown name gives nullptr.
const FuzzEntry *findFuzzEntry(const char *name) {
    for (const FuzzEntry &entry : entries) {
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace vyn::fuzz
