#pragma once

// Runs a script text the way the program does and returns what a test compares.

#include "lua/lua_engine.h"

#include <QString>

namespace vyn::lua::test {

struct RunResult {
    QString printed; // the print buffer
    QString value;   // script text of the chunk's value
};

inline RunResult run(const QString &source, const QHash<QString, Value> &globals = {}) {
    return runOnScriptThread([&] {
        LuaEnv env = LuaEnv::withStdlib(globals);
        const Block block = parse(source);
        const Value v = evaluate(block, env);
        return RunResult{env.output->buffer, scriptText(v)};
    });
}

// The text form of the failure a script ends with, or "no failure".
inline QString failureOf(const QString &source) {
    try {
        run(source);
    } catch (const LuaException &e) {
        return e.textForm();
    }
    return QStringLiteral("no failure");
}

} // namespace vyn::lua::test
