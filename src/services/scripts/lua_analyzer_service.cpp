#include "services/scripts/lua_analyzer_service.h"

#include "domain/errors.h"
#include "lua/lua_ast.h"
#include "lua/lua_parser.h"
#include "services/analysis/motherboard_platform_service.h"
#include "services/scripts/script_support.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace vyn {

namespace {

const QString analyzerAsset = QStringLiteral(":/assets/lua/system_analyzer.lua");

constexpr double bytesPerGiB = 1073741824.0;

// Field 2 of the answer: a whole number, optionally signed, blanks around it allowed, limited to 0..100.
// Anything else ("85.0", "abc", an empty field, a number beyond 64 bits) counts as 0.
int readScore(const QString &field) {
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = field.trimmed();
    if (!wholeNumber.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return 0;
    return static_cast<int>(std::clamp<qint64>(value, 0, 100));
}

} // namespace

LuaAnalyzerService::LuaAnalyzerService(ScriptAssetLoader loader)
    : loader_(std::move(loader)) {}

QCoro::Task<LuaAnalysis> LuaAnalyzerService::analyze(HardwareInventory inventory) const {
    ScriptAssetLoader loader = loader_ ? loader_ : ScriptAssetLoader(readBundledAsset);
    QCoro::Task<QString> reading = loader(analyzerAsset);
    const QString source = co_await std::move(reading);

    const QString chipset = MotherboardPlatformService{}.detectChipset(inventory.motherboard);
    const double totalGiB = static_cast<double>(inventory.systemDriveTotalBytes) / bytesPerGiB;
    const double freeGiB = static_cast<double>(inventory.systemDriveFreeBytes) / bytesPerGiB;
    const QHash<QString, lua::Value> facts = {
        {QStringLiteral("memory_gb"), static_cast<double>(inventory.memoryTotalBytes) / bytesPerGiB},
        {QStringLiteral("memory_modules"), static_cast<long long>(inventory.memoryModules)},
        {QStringLiteral("memory_slots_total"), static_cast<long long>(inventory.memorySlotsTotal)},
        {QStringLiteral("storage_free_ratio"), totalGiB > 0 ? freeGiB / totalGiB : 0.0},
        {QStringLiteral("cpu_cores"), static_cast<long long>(inventory.cpuCores)},
        {QStringLiteral("chipset_known"), !chipset.isEmpty()},
    };

    // Parsed anew on every call: the script is small and runs once per scan.
    const lua::Block chunk = lua::parse(source);
    const QStringList fields =
        runScriptForAnswer(chunk, facts, QStringLiteral("O analisador Lua não retornou texto."),
                           QStringLiteral("Resposta inválida do analisador Lua."));
    co_return LuaAnalysis{readScore(fields[1]), fields[3]};
}

} // namespace vyn
