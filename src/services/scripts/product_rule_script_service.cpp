#include "services/scripts/product_rule_script_service.h"

#include "domain/errors.h"
#include "lua/lua_ast.h"
#include "lua/lua_parser.h"
#include "services/scripts/script_support.h"
#include "services/store/store_text.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QRegularExpression>
#include <QStringView>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace vyn {

namespace {

const QString productRulesAsset = QStringLiteral(":/assets/lua/product_rules.lua");

QRegularExpression compiled(const QString &pattern) {
    QRegularExpression expression(pattern);
    expression.optimize();
    return expression;
}

// A normalised text, also as UTF-8 bytes: the rules' words are plain ASCII, which occurs in the bytes exactly
// where it occurs in the text, and searching bytes for the many words costs a fraction of searching the text.
struct Normalized {
    const QString &text;
    std::string bytes;
};

Normalized withBytes(const QString &text) {
    return Normalized{text, text.toStdString()};
}

// Some word occurs in the text as a plain substring ("programa" contains "ram").
bool hasAny(const Normalized &text, std::initializer_list<std::string_view> words) {
    const std::string_view bytes = text.bytes;
    for (const std::string_view word : words) {
        if (bytes.find(word) != std::string_view::npos)
            return true;
    }
    return false;
}

// The pattern of a word that stands between the start of the text or a blank and a blank or the end.
QRegularExpression wordPattern(const QString &word) {
    return compiled(QStringLiteral("(^| )") + QRegularExpression::escape(word) + QStringLiteral("( |$)"));
}

bool hasWord(const QString &text, const QRegularExpression &word) {
    return word.match(text).hasMatch();
}

// A decimal number of a match; one too long for 64 bits counts as 0.
qint64 number(QStringView digits) {
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

const QRegularExpression &capacityPattern() {
    static const QRegularExpression pattern = compiled(QStringLiteral("\\b(\\d+)\\s*gb\\b"));
    return pattern;
}

bool isBundle(const Normalized &text) {
    return hasAny(text, {"pc gamer",         "pc completo", "computador completo",
                         "desktop completo", "kit upgrade", "kit gamer",
                         "kit processador",  "combo",       "notebook",
                         "laptop",           "ultrabook",   "netbook",
                         "chromebook",       "macbook",     "mini pc",
                         "mini computador",  "barebone",    "computador all in one",
                         "pc all in one",    "pc home",     "computador"});
}

bool isPortableQuery(const Normalized &text) {
    return hasAny(text, {"notebook", "laptop", "ultrabook", "netbook", "chromebook", "macbook",
                         "sodimm", "so dimm", "mini pc", "barebone", "steam deck", "rog ally",
                         "legion go", "2230", "2242"});
}

bool isPortableProduct(const Normalized &title, bool queryCpu, bool queryMemory, bool queryPowerSupply,
                       bool queryStorage) {
    static const QRegularExpression shortSsd = compiled(QStringLiteral("(^| )m? ?2? ?(?:2230|2242)( |$)"));
    static const QRegularExpression mobileCpu =
        compiled(QStringLiteral("(^| )(?:i[3579] )?[0-9]{3,5}(?:u|h|hs|hx)( |$)"));
    static const QRegularExpression mobileWord = compiled(QStringLiteral("(^| )mobile( |$)"));

    if (hasAny(title, {"notebook", "laptop", "ultrabook", "netbook", "chromebook", "macbook",
                       "computador portatil", "pc portatil", "para note", "mini pc", "mini computador",
                       "barebone", "computador all in one", "pc all in one", "steam deck", "rog ally",
                       "legion go"}))
        return true;
    if (queryMemory && hasAny(title, {"sodimm", "so dimm", "small outline", "memoria nb", "260 pinos",
                                      "260 pin", "262 pinos", "262 pin", "pc4 25600s", "pc5 38400s"}))
        return true;
    if (queryStorage && hasAny(title, {"2230", "2242"}) &&
        (shortSsd.match(title.text).hasMatch() || hasAny(title, {"ssd 2230", "ssd 2242"})))
        return true;
    if (queryPowerSupply &&
        hasAny(title, {"carregador", "adaptador ac", "adaptador de energia", "fonte para note"}))
        return true;
    if (queryCpu && hasAny(title, {"processador mobile", "cpu mobile"}))
        return true;
    if (queryCpu && mobileCpu.match(title.text).hasMatch())
        return true;
    return hasAny(title, {"mobile"}) && mobileWord.match(title.text).hasMatch();
}

} // namespace

QString LuaProductRuleService::normalize(const QString &text) {
    return store::fold(text);
}

QSet<qint64> LuaProductRuleService::capacities(const QString &normalized) {
    static const QRegularExpression kitPattern =
        compiled(QStringLiteral("\\b(\\d+)\\s*x\\s*(\\d+)\\s*gb\\b"));
    QSet<qint64> result;
    // Most titles name no capacity: a plain search spares them both patterns.
    if (!normalized.contains(u"gb"))
        return result;
    auto single = capacityPattern().globalMatch(normalized);
    while (single.hasNext()) {
        const qint64 value = number(single.next().capturedView(1));
        if (value > 0)
            result.insert(value);
    }
    auto kits = kitPattern.globalMatch(normalized);
    while (kits.hasNext()) {
        const auto match = kits.next();
        const qint64 count = number(match.capturedView(1));
        const qint64 size = number(match.capturedView(2));
        if (count > 0 && size > 0) {
            // 64-bit arithmetic that wraps around like the script engine's integers.
            result.insert(static_cast<qint64>(static_cast<quint64>(count) * static_cast<quint64>(size)));
        }
    }
    return result;
}

qint64 LuaProductRuleService::memoryGeneration(const QString &normalized) {
    static const QRegularExpression pattern = compiled(QStringLiteral("\\bddr\\s*([345])\\b"));
    if (!normalized.contains(u"ddr"))
        return 0;
    const auto match = pattern.match(normalized);
    return match.hasMatch() ? number(match.capturedView(1)) : 0;
}

qint64 LuaProductRuleService::firstCapacity(const QString &normalized) {
    if (!normalized.contains(u"gb"))
        return 0;
    const auto match = capacityPattern().match(normalized);
    return match.hasMatch() ? number(match.capturedView(1)) : 0;
}

namespace {

using Rules = LuaProductRuleService;

// The facts of a normalised search text and offer title.
ProductRuleFacts factsOfNormalized(const QString &q, const QString &t) {
    static const QRegularExpression hdWord = wordPattern(QStringLiteral("hd"));
    const qint64 expectedCapacity = Rules::firstCapacity(q);
    const QSet<qint64> titleCapacities = Rules::capacities(t);
    const qint64 titleGeneration = Rules::memoryGeneration(t);

    const Normalized query = withBytes(q);
    const Normalized title = withBytes(t);
    ProductRuleFacts facts;
    facts.queryMemory = hasAny(query, {"memoria", "ram"});
    facts.queryStorage = hasAny(query, {"ssd", "nvme", "hdd"}) || hasWord(q, hdWord);
    facts.queryMotherboard = hasAny(query, {"placa mae", "motherboard"});
    facts.queryPowerSupply = hasAny(query, {"fonte", "power supply"});
    facts.queryGpu = hasAny(query, {"rtx", "gtx", "radeon", "rx "});
    facts.queryCpu = hasAny(query, {"ryzen", "intel core", "core ultra", "xeon"});
    facts.queryPortable = isPortableQuery(query);
    facts.queryBundle = isBundle(query);
    facts.titleBundle = isBundle(title);
    facts.titlePortableProduct =
        isPortableProduct(title, facts.queryCpu, facts.queryMemory, facts.queryPowerSupply, facts.queryStorage);
    facts.titleMemory =
        hasAny(title, {"memoria", "ram"}) || (titleGeneration > 0 && !titleCapacities.isEmpty());
    facts.titlePortableMemory = hasAny(title, {"notebook", "laptop", "sodimm", "so dimm", "cmsx", "cmso",
                                           "260 pinos", "260 pin", "pc4 25600s"});
    facts.titleServerMemory = hasAny(title, {"rdimm", "ecc", "ecc registered", "memoria servidor"});
    facts.expectedMemoryGeneration = Rules::memoryGeneration(q);
    facts.titleMemoryGeneration = titleGeneration;
    facts.expectedMemoryCapacity = expectedCapacity;
    facts.titleCapacityMatches = expectedCapacity == 0 || titleCapacities.contains(expectedCapacity);
    return facts;
}

// The words of a normalised text as a sequence 1..n, for the rules that look words up.
lua::Value wordSequence(const QString &normalized) {
    auto words = lua::TableInstance::make();
    std::int64_t position = 0;
    // The words between blanks, read in place (no list of the parts is made first).
    const qsizetype size = normalized.size();
    for (qsizetype start = 0; start < size;) {
        qsizetype end = normalized.indexOf(u' ', start);
        if (end < 0)
            end = size;
        if (end > start)
            words->set(lua::Value(++position), lua::Value(normalized.mid(start, end - start)));
        start = end + 1;
    }
    return lua::Value(words);
}

} // namespace

ProductRuleFacts LuaProductRuleService::facts(const QString &query, const QString &title) {
    return factsOfNormalized(normalize(query), normalize(title));
}

// The parsed script, shared read-only by every evaluation.
struct LuaProductRuleService::Chunk {
    lua::Block block;
};

namespace {

// One load of the script, shared by every caller that arrives while it runs.
class LoadJob : public QObject {
    Q_OBJECT

public:
    bool done = false;
    std::shared_ptr<const LuaProductRuleService> service;
    std::exception_ptr failure;

Q_SIGNALS:
    void finished();
};

// The load cache and the bundle reader, for the life of the process.
struct LoadCache {
    std::shared_ptr<LoadJob> job;
    LuaProductRuleService::AssetLoader loader;
};

LoadCache &loadCache() {
    static LoadCache *const cache = new LoadCache;
    return *cache;
}

} // namespace

LuaProductRuleService::LuaProductRuleService(const QString &source)
    : chunk_(std::make_shared<const Chunk>(Chunk{lua::parse(source)})) {}

LuaProductRuleService::~LuaProductRuleService() = default;

std::shared_ptr<const LuaProductRuleService> LuaProductRuleService::fromSource(const QString &source) {
    return std::shared_ptr<const LuaProductRuleService>(new LuaProductRuleService(source));
}

void LuaProductRuleService::setAssetLoader(AssetLoader loader) {
    loadCache().loader = std::move(loader);
    loadCache().job.reset();
}

namespace {

QCoro::Task<void> runLoad(std::shared_ptr<LoadJob> job, LuaProductRuleService::AssetLoader loader) {
    try {
        if (!loader)
            loader = readBundledAsset;
        QCoro::Task<QString> reading = loader(productRulesAsset);
        const QString source = co_await std::move(reading);
        job->service = LuaProductRuleService::fromSource(source);
    } catch (...) {
        job->failure = std::current_exception();
        // A failed load is forgotten, so the next call reads the asset again.
        if (loadCache().job == job)
            loadCache().job.reset();
    }
    job->done = true;
    Q_EMIT job->finished();
}

} // namespace

QCoro::Task<std::shared_ptr<const LuaProductRuleService>> LuaProductRuleService::load() {
    LoadCache &cache = loadCache();
    std::shared_ptr<LoadJob> job = cache.job;
    if (!job) {
        job = std::make_shared<LoadJob>();
        cache.job = job;
        runLoad(job, cache.loader);
    }
    if (!job->done)
        co_await qCoro(job.get(), &LoadJob::finished);
    if (job->failure)
        std::rethrow_exception(job->failure);
    // A copy: the task's result is moved out of what co_return names.
    std::shared_ptr<const LuaProductRuleService> service = job->service;
    co_return service;
}

ProductRuleResult LuaProductRuleService::evaluate(const QString &query, const QString &title) const {
    const QString q = normalize(query);
    const QString t = normalize(title);
    const ProductRuleFacts f = factsOfNormalized(q, t);
    // Made inside the run: the word sequences are tables, which belong to the thread the script runs on.
    const ScriptFactsMaker globals = [&f, &q, &t]() -> QHash<QString, lua::Value> {
        return {
            {QStringLiteral("query_memory"), f.queryMemory},
            {QStringLiteral("query_storage"), f.queryStorage},
            {QStringLiteral("query_motherboard"), f.queryMotherboard},
            {QStringLiteral("query_power_supply"), f.queryPowerSupply},
            {QStringLiteral("query_gpu"), f.queryGpu},
            {QStringLiteral("query_cpu"), f.queryCpu},
            {QStringLiteral("query_portable"), f.queryPortable},
            {QStringLiteral("query_bundle"), f.queryBundle},
            {QStringLiteral("title_bundle"), f.titleBundle},
            {QStringLiteral("title_portable_product"), f.titlePortableProduct},
            {QStringLiteral("title_memory"), f.titleMemory},
            {QStringLiteral("title_portable_memory"), f.titlePortableMemory},
            {QStringLiteral("title_server_memory"), f.titleServerMemory},
            {QStringLiteral("expected_memory_generation"), static_cast<long long>(f.expectedMemoryGeneration)},
            {QStringLiteral("title_memory_generation"), static_cast<long long>(f.titleMemoryGeneration)},
            {QStringLiteral("expected_memory_capacity"), static_cast<long long>(f.expectedMemoryCapacity)},
            {QStringLiteral("title_capacity_matches"), f.titleCapacityMatches},
            // The normalised texts themselves and their words, for the rules that look for words of their own
            // (accessories).
            {QStringLiteral("query_text"), q},
            {QStringLiteral("title_text"), t},
            {QStringLiteral("query_words"), wordSequence(q)},
            {QStringLiteral("title_words"), wordSequence(t)},
        };
    };
    const QStringList fields =
        runScriptForAnswer(chunk_->block, globals, QStringLiteral("O classificador Lua não retornou texto."),
                           QStringLiteral("Resposta inválida do classificador Lua."));
    return ProductRuleResult{fields[0] == u"1", fields[1] == u"1", fields[2]};
}

} // namespace vyn

#include "product_rule_script_service.moc"
