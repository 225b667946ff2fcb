#pragma once

// The script engine: a tree-walking interpreter for the program's subset of Lua.
//
// Running a script with facts:
//
//     #include "lua/lua_engine.h"
//     using namespace vyn::lua;
//
//     const Block block = parse(scriptText);             // FormatException on a syntax error
//     const QString text = runOnScriptThread([&] {      // on a thread of known stack size
//         LuaEnv env = LuaEnv::withStdlib({
//             {QStringLiteral("cpuName"), Value(QStringLiteral("Ryzen 5 5600"))},
//             {QStringLiteral("ramGb"), Value(16)},
//         });
//         const Value result = evaluate(block, env);     // LuaException subclasses on failure
//         return scriptText(result);                     // as tostring() writes it; env.output->buffer
//     });                                                // holds what print() wrote
//
// A parsed Block can be evaluated any number of times, each run with its own LuaEnv. Every failure derives
// from LuaException: FormatException (syntax, with line() and column()), EvaluationException (script errors,
// textForm() "EvaluationException: " + message), ArgumentError, LuaTypeError and ArithmeticError. Values
// made by a script stay valid after the run; keep the environment and the values on the thread that made
// them. Run scripts through runOnScriptThread (lua_thread.h), whose threads have a stack size of the
// program's choosing; parse hops onto one by itself.

#include "lua/lua_ast.h"
#include "lua/lua_env.h"
#include "lua/lua_errors.h"
#include "lua/lua_parser.h"
#include "lua/lua_thread.h"
#include "lua/lua_value.h"
