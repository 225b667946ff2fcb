#pragma once

#include "domain/hardware_inventory.h"
#include "domain/lua_analysis.h"
#include "services/scripts/script_support.h"

#include <QCoro/QCoroTask>

namespace vyn {

// Runs the analyzer script "lua/system_analyzer.lua" on one inventory: the script reads six facts of the
// machine and answers with a health score from 0 to 100 and a one-line summary.
class LuaAnalyzerService {
public:
    // The script is read through loader (the application's resources when empty), anew on every call.
    explicit LuaAnalyzerService(ScriptAssetLoader loader = {});

    // Fails with the bundle's, the parser's or the script's own error, or with a FormatError when the answer
    // is not a text of four "|"-separated fields. Changes nothing outside itself.
    QCoro::Task<LuaAnalysis> analyze(HardwareInventory inventory) const;

private:
    ScriptAssetLoader loader_;
};

} // namespace vyn
