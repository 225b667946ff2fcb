#pragma once

#include "lua/lua_value.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace vyn::lua {

class Block;

// The print target type; it has no behaviour of its own.
class LuaOutputWriter {
public:
    virtual ~LuaOutputWriter() = default;
};

// What print wrote during a run.
class LuaOutputBuffer : public LuaOutputWriter {
public:
    QString buffer;
    // Appends the text and one line break.
    void writeLine(const QString &text) {
        buffer += text;
        buffer += QLatin1Char('\n');
    }
};

// One run's environment: the caller's globals plus "math" and "string", the 11 basic functions and the
// print buffer.
class LuaEnv {
public:
    // A new environment over a copy of the given globals (the caller's map is not changed); every call makes
    // new "math" and "string" tables and a new output buffer.
    static LuaEnv withStdlib(const QHash<QString, Value> &globals = {});
    // The same over globals the caller hands over (a map made for this run only is not copied).
    static LuaEnv withStdlib(QHash<QString, Value> &&globals);

    LuaEnv(QHash<QString, Value> globals, QHash<QString, Value> builtins,
           std::shared_ptr<LuaOutputBuffer> output);
    LuaEnv(LuaEnv &&) = default;
    LuaEnv &operator=(LuaEnv &&) = default;
    LuaEnv(const LuaEnv &) = delete;
    LuaEnv &operator=(const LuaEnv &) = delete;
    // Drops the environment's values and breaks the reference cycles the run left behind.
    ~LuaEnv();

    QHash<QString, Value> globals;
    QHash<QString, Value> builtins;
    std::shared_ptr<LuaOutputBuffer> output;
    // Called before every call, every loop pass and every concatenation of a run; it may throw to end the
    // run (the exception reaches evaluate's caller unchanged). A caller that runs text of unknown origin
    // bounds the run's steps and memory with it.
    std::function<void()> onStep;
};

// Runs a parsed chunk in the environment and returns its value: the value of a return that ends the chunk,
// else the value of its last statement. Failures are thrown as LuaException subclasses
// (EvaluationException for script errors).
Value evaluate(const Block &block, LuaEnv &env);

// Script function calls nest as deep as the C++ stack budget of the thread allows (lua_thread.h): thousands
// of calls on a script thread (over 3,000 even with the sanitizers). One call more fails with
// EvaluationException "stack overflow".

} // namespace vyn::lua
