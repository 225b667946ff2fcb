// Script tables: small scripts with the value they end with, or the failure they end in.

#include "lua_run.h"
#include "support/case_names.h"

#include <QThread>
#include <QThreadPool>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace vyn::lua;
using vyn::lua::test::failureOf;
using vyn::lua::test::run;

namespace {

struct ScriptCase {
    const char *source;
    const char *value;
};

class Script : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Script, EndsWithValue) {
    EXPECT_EQ(run(QString::fromUtf8(GetParam().source)).value.toStdString(), GetParam().value)
        << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Semantics, Script,
    ::testing::Values(
        // Values of chunks and statements
        ScriptCase{"return 1 + 2", "3"}, ScriptCase{"x = 5", "5"}, ScriptCase{"", "nil"},
        ScriptCase{"x = 1 -- done", "nil"}, ScriptCase{"a, b = 1, 2", "[1, 2]"},
        ScriptCase{"if true then x = 4 end", "4"},
        // Deviations from reference Lua
        ScriptCase{"return nil or 5", "true"}, ScriptCase{"return 1 and 2", "true"},
        ScriptCase{"return nil and zzz", "false"}, ScriptCase{"return false or nil", "false"},
        ScriptCase{"return 5 % -3", "2"}, ScriptCase{"return -5 % 3", "1"},
        ScriptCase{"return -5.5 % 3", "0.5"}, ScriptCase{"return 2 ^ 10 .. ''", "1024"},
        ScriptCase{"return 2 ^ 0.5 > 1.41", "true"}, ScriptCase{"return 4 / 2 .. ''", "2.0"},
        ScriptCase{"return tostring(4 / 2)", "2"}, ScriptCase{"return 5.0 .. ''", "5.0"},
        ScriptCase{"return nil .. ''", "null"}, ScriptCase{"return {1, a = true} .. ''", "{1: 1, a: true}"},
        ScriptCase{"return 1 / 0", "Infinity"}, ScriptCase{"return 10.0 ^ 300 .. ''", "1e+300"},
        ScriptCase{"return {1, 2} == {1, 2}", "true"}, ScriptCase{"return 1 == 1.0", "true"},
        ScriptCase{"return #{1, nil, 3}", "3"}, ScriptCase{"return 1 < 0 / 0", "true"},
        ScriptCase{"return 0 / 0 >= 0 / 0", "true"}, ScriptCase{"return -0.0 < 0", "true"},
        ScriptCase{"return 'a' < 'b'", "true"}, ScriptCase{"return 'B' < 'a'", "true"},
        // Integer wrap-around without undefined behaviour
        ScriptCase{"return 9223372036854775807 + 1", "-9223372036854775808"},
        ScriptCase{"x = -9223372036854775807 - 1 return -x", "-9223372036854775808"},
        ScriptCase{"x = -9223372036854775807 - 1 return x % -1", "0"},
        ScriptCase{"x = -9223372036854775807 - 1 return x % 7", "6"},
        ScriptCase{"return math.abs(-9223372036854775807 - 1)", "-9223372036854775808"},
        ScriptCase{"return 9223372036854775807 * 2", "-2"},
        ScriptCase{"return 3 ^ 50", "6048575297968530377"},
        // Functions and returns
        ScriptCase{"function f(c) if c then return 1 end return 2 end return f(true) .. f(false)", "12"},
        ScriptCase{"function f() for i = 1, 10 do if i == 3 then return i end end return 0 end return f()",
                   "3"},
        ScriptCase{"if true then return 7 end return 8", "7"},
        ScriptCase{"function f() y = 5 end f() return y", "5"}, ScriptCase{"local a, b = 1 return b", "nil"},
        ScriptCase{
            "function mk() local n = 0 return function() n = n + 1 return n end end c = mk() c() return c()",
            "2"},
        ScriptCase{"function f(a, a) return a end return f(1, 2)", "2"},
        ScriptCase{"function f(a) return a end return f()", "nil"},
        ScriptCase{"function f(...) return ... end return f(7)", "7"},
        ScriptCase{"function f(...) return ... end return type(f(1, 2))", "userdata"},
        ScriptCase{"function f(...) return ... end x = f(1, 2) return x .. ''", "[1, 2]"},
        ScriptCase{"function f(...) if true then return ... end end return f(3)", "3"},
        ScriptCase{"f = function(...) return ... end return f(4)", "4"},
        ScriptCase{"function f(a, ...) return a, ... end return f(1, 2, 3) .. ''", "[1, 2, 3]"},
        ScriptCase{"local function f(n) if n == 0 then return 0 end return n + f(n - 1) end return f(150)",
                   "11325"},
        ScriptCase{"print = 3 return print", "3"},
        // Loops
        ScriptCase{"for i = 1, 3 do local x = i end return 1", "1"},
        ScriptCase{"n = 0 for i = 1, 3 do n = n + 1 end return n", "3"},
        ScriptCase{"n = 0 for i = 3, 1, -1 do n = n + 1 end return n", "3"},
        ScriptCase{"n = 0 for i = 1, 0 / 0 do n = n + 1 end return n", "0"},
        ScriptCase{"n = 0 for i = 1, 2, 0.5 do n = n + 1 end return n", "3"},
        ScriptCase{"n = 0 for i = 9223372036854775806, 9223372036854775807 do n = n + 1 end return n", "2"},
        ScriptCase{
            "n = 0 for i = -9223372036854775807, -9223372036854775807 - 1, -1 do n = n + 1 end return n",
            "2"},
        ScriptCase{"for i = 1, 3 do x = i end", "3"}, ScriptCase{"i = 0 while i < 3 do i = i + 1 end", "3"},
        ScriptCase{"i = 0 repeat i = i + 1 until i == 4", "4"},
        ScriptCase{"i = 0 while true do i = i + 1 if i == 5 then break end end return i", "5"},
        ScriptCase{"function g() break end n = 0 while true do n = n + 1 g() end return n", "1"},
        ScriptCase{"t = {1} n = 0 for k, v in pairs(t) do n = n + 1 if n < 3 then rawset(t, n + 1, n) end "
                   "end return n",
                   "3"},
        ScriptCase{"n = 0 for i, v in ipairs({a = 1, 'x'}) do n = n + 1 end return n", "0"},
        ScriptCase{"t = {a = 1, 'x'} return rawget(t, 2)", "x"},
        ScriptCase{"it = pairs({1, 2, 3}) n = 0 for k in it do n = n + k break end for k in it do n = n + 10 "
                   "* k end "
                   "return n",
                   "51"},
        ScriptCase{"s = 0 for i, v in ipairs({5, 6, 7}) do s = s + i * v end return s", "38"},
        // Tables holding themselves
        ScriptCase{"t = {} rawset(t, 'self', t) return t .. ''", "{self: {...}}"},
        ScriptCase{"t = {} rawset(t, 'self', t) s = {} rawset(s, 'self', s) return t == s", "true"},
        ScriptCase{"t = {} rawset(t, 'self', t) return tostring(t) == tostring(t)", "true"},
        ScriptCase{"t = {} rawset(t, t, 1) return rawget(t, t)", "1"},
        ScriptCase{"t = {} rawset(t, 'k', nil) return #t", "1"},
        ScriptCase{"t = {} rawset(t, 'k', nil) return t == {}", "true"},
        ScriptCase{"t = {x = 1} u = {x = 1} return tostring(t) == tostring(u)", "true"},
        ScriptCase{"return next({}) == nil", "false"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

struct FailureCase {
    const char *source;
    const char *failure;
};

class ScriptFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScriptFailure, EndsWithFailure) {
    EXPECT_EQ(failureOf(QString::fromUtf8(GetParam().source)).toStdString(), GetParam().failure)
        << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Semantics, ScriptFailure,
    ::testing::Values(
        FailureCase{"return zzz", "EvaluationException: reference to unknown key: zzz"},
        FailureCase{"local x = 1 local x = 2", "Invalid argument(s): Cannot override local scope \"x\"."},
        FailureCase{"function f(a) local a = 1 end f(1)",
                    "Invalid argument(s): Cannot override local scope \"a\"."},
        FailureCase{"repeat local done = true until done",
                    "EvaluationException: reference to unknown key: done"},
        FailureCase{
            "return ...",
            "EvaluationException: Variadic arguments (...) can only be used inside variadic functions"},
        FailureCase{
            "function f() return ... end f()",
            "EvaluationException: Variadic arguments (...) can only be used inside variadic functions"},
        FailureCase{"x = 1 x()", "EvaluationException: Function \"x\" is not implemented"},
        FailureCase{"t = {} t.f()", "EvaluationException: Cannot call field access result: null"},
        FailureCase{"y = (1)(2)", "EvaluationException: Cannot call expression result: 1"},
        FailureCase{"x = 1 return x.y", "EvaluationException: Cannot access field on non-table value: 1"},
        FailureCase{"x = 'a' x.y()", "EvaluationException: Cannot access field on non-table value: a"},
        FailureCase{"x = true return x[1]", "EvaluationException: Cannot index non-table value: true"},
        FailureCase{"return #5", "EvaluationException: attempt to get length of a int"},
        FailureCase{"return #5.5", "EvaluationException: attempt to get length of a double"},
        FailureCase{"return #true", "EvaluationException: attempt to get length of a bool"},
        FailureCase{"return #nil", "EvaluationException: attempt to get length of a Null"},
        FailureCase{"for k in 1, 2 do end",
                    "EvaluationException: For-in loops currently support only single iterator expression"},
        FailureCase{"for k in {} do end",
                    "EvaluationException: For-in loop requires an iterator (use pairs() or ipairs())"},
        FailureCase{"for i = 1, 3, 0 do end", "EvaluationException: 'for' step is zero"},
        FailureCase{"for i = 'a', 3 do end", "TypeError: 'for' initial value must be a number"},
        FailureCase{"return 1 + 'a'", "TypeError: attempt to perform arithmetic on a string value"},
        FailureCase{"return -nil", "TypeError: attempt to perform arithmetic on a nil value"},
        FailureCase{"return 1 < 'a'", "TypeError: attempt to compare number with string"},
        FailureCase{"return {} < 1", "TypeError: attempt to compare a table value"},
        FailureCase{"return 1 % 0", "ArithmeticError: integer division by zero"},
        FailureCase{"break", "EvaluationException: break outside of a loop"},
        FailureCase{"function g() break end g()", "EvaluationException: break outside of a loop"},
        FailureCase{"function f(n) return f(n + 1) end return f(1)", "EvaluationException: stack overflow"},
        FailureCase{"function f(n) return 1 + f(n + 1) end return f(1)",
                    "EvaluationException: stack overflow"},
        FailureCase{"t = {} for i = 1, 300 do t = {t} end return t .. ''",
                    "EvaluationException: stack overflow"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

TEST(ScriptOutput, PrintWritesScriptTextsJoinedByTabs) {
    const auto r = run(QStringLiteral("print(1, 'a', true, nil, 5.0, 0.5) print() print(math.huge)"));
    EXPECT_EQ(r.printed, QStringLiteral("1\ta\ttrue\tnil\t5\t0.5\n\nInfinity\n"));
}

TEST(ScriptOutput, FailureKeepsLinesAlreadyPrinted) {
    LuaEnv env = LuaEnv::withStdlib();
    const Block block = parse(QStringLiteral("print('before') return zzz"));
    EXPECT_THROW(evaluate(block, env), EvaluationException);
    EXPECT_EQ(env.output->buffer, QStringLiteral("before\n"));
}

TEST(ScriptGlobals, FactsAreGlobalsAndTheCallersMapStaysUnchanged) {
    QHash<QString, Value> facts{{QStringLiteral("ram"), Value(16)},
                                {QStringLiteral("cpu"), Value(QStringLiteral("Ryzen"))},
                                {QStringLiteral("math"), Value(1)}};
    LuaEnv env = LuaEnv::withStdlib(facts);
    const Block block = parse(QStringLiteral("ram = ram * 2 return cpu .. ram .. type(math)"));
    EXPECT_EQ(scriptText(evaluate(block, env)), QStringLiteral("Ryzen32table"));
    EXPECT_EQ(facts.value(QStringLiteral("ram")).asInteger(), 16);
    EXPECT_EQ(scriptText(evaluate(block, env)), QStringLiteral("Ryzen32table"));
}

TEST(ScriptGlobals, RawsetReachesTablesTheCallerPassedIn) {
    auto table = TableInstance::make();
    LuaEnv env = LuaEnv::withStdlib({{QStringLiteral("t"), Value(table)}});
    evaluate(parse(QStringLiteral("rawset(t, 'k', 'v')")), env);
    EXPECT_EQ(table->get(Value(QStringLiteral("k"))).asString(), QStringLiteral("v"));
}

TEST(ScriptGlobals, EveryEnvironmentHasItsOwnLibraryTables) {
    const Block block =
        parse(QStringLiteral("x = rawget(string, 'mark') rawset(string, 'mark', 1) return x"));
    LuaEnv first = LuaEnv::withStdlib();
    evaluate(block, first);
    LuaEnv second = LuaEnv::withStdlib();
    EXPECT_EQ(scriptText(evaluate(block, second)), QStringLiteral("nil"));
}

TEST(ScriptTree, OneTreeServesManyRuns) {
    const Block block = parse(QStringLiteral("local n = 0 for i = 1, k do n = n + i end return n"));
    for (int k = 1; k <= 3; ++k) {
        LuaEnv env = LuaEnv::withStdlib({{QStringLiteral("k"), Value(k)}});
        EXPECT_EQ(evaluate(block, env).asInteger(), k * (k + 1) / 2);
    }
}

TEST(ScriptValues, ResultsOutliveTheirRunAndCyclesAreCollected) {
    const std::size_t before = trackedObjectCount();
    Value kept;
    {
        LuaEnv env = LuaEnv::withStdlib();
        kept = evaluate(
            parse(QStringLiteral("function f() return f end t = {f} rawset(t, 't', t) "
                                 "for i = 1, 100 do local u = {} rawset(u, 'u', u) end return {1, 2}")),
            env);
    }
    EXPECT_EQ(plainText(kept), QStringLiteral("{1: 1, 2: 2}"));
    kept = Value();
    EXPECT_EQ(trackedObjectCount(), before);
}

// Cycles that run through scopes made before a function kept them: a call's scope, a block's inside it, a
// loop pass's, a recursive local function's own.
class ScopeCycles : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScopeCycles, AreCollectedAfterTheRun) {
    const std::size_t before = trackedObjectCount();
    QString value;
    {
        LuaEnv env = LuaEnv::withStdlib();
        value = scriptText(evaluate(parse(QString::fromUtf8(GetParam().source)), env));
    }
    EXPECT_EQ(value.toStdString(), GetParam().value) << GetParam().source;
    EXPECT_EQ(trackedObjectCount(), before) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Collector, ScopeCycles,
    ::testing::Values(
        ScriptCase{"function mk() local t = {} if true then local b = 2 "
                   "rawset(t, 'f', function() return b + #t end) end return t end "
                   "for i = 1, 50 do mk() end return rawget(mk(), 'f')()",
                   "3"},
        ScriptCase{"function g() local function r(n) if n > 0 then return r(n - 1) end return n end "
                   "return r(5) end s = 0 for i = 1, 10 do s = s + g() end return s",
                   "0"},
        ScriptCase{"n = 0 for i = 1, 20 do local t = {} rawset(t, 'f', function() return t end) "
                   "n = n + #t end return n",
                   "20"},
        ScriptCase{"function outer(x) local function mid() local y = x * 2 "
                   "local h = {} rawset(h, 'g', function() return y + rawget(h, 'v') end) rawset(h, 'v', 1) "
                   "return rawget(h, 'g')() end return mid() end return outer(4) + outer(5)",
                   "20"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

TEST(ScriptValues, DeeplyNestedTablesAreReleasedWithoutRecursion) {
    LuaEnv env = LuaEnv::withStdlib();
    EXPECT_NO_THROW(evaluate(parse(QStringLiteral("t = {} for i = 1, 200000 do t = {t} end return 1")), env));
}

} // namespace

// Integer arithmetic on variables and literals is stored in place; anything else takes the general path,
// with its results and messages.
INSTANTIATE_TEST_SUITE_P(
    InPlace, Script,
    ::testing::Values(
        ScriptCase{"function f() local a = 2 local b = 0.5 a = a * b return a .. '' end return f()", "1.0"},
        ScriptCase{"function f() local s = 0 s = s + 1.5 return s end return f()", "1.5"},
        ScriptCase{"function f() local i = 9223372036854775807 i = i + 1 return i end return f()",
                   "-9223372036854775808"},
        ScriptCase{"function f() local i = 5 if i < 5.5 then return 'lt' end return 'ge' end return f()", "lt"},
        ScriptCase{"function f() local i = 3 i = i - 1 return i == 2.0 end return f()", "true"},
        // A local whose declaration has not run yet: the global of that name is the one changed.
        ScriptCase{"function f() x = 1 x = x + 1 local x = 10 x = x * 3 return x end return f() .. x", "302"},
        ScriptCase{"function f() local a = 7 b = a - 2 return b end return f() + b", "10"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

INSTANTIATE_TEST_SUITE_P(
    InPlace, ScriptFailure,
    ::testing::Values(
        FailureCase{"function f() local a = 'x' a = a + 1 end f()",
                    "TypeError: attempt to perform arithmetic on a string value"},
        FailureCase{"function f() local a = 'x' a = a - zzz end f()",
                    "EvaluationException: reference to unknown key: zzz"},
        FailureCase{"function f() local a = nil return a < 1 end f()",
                    "TypeError: attempt to compare a nil value"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

// Arguments of a call: computed left to right, all of them, before the body runs; missing ones are nil.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Script,
    ::testing::Values(
        ScriptCase{"n = 0 function bump() n = n + 1 return n end function g(a) return a end "
                   "return g(bump(), bump(), bump()) .. n",
                   "13"},
        ScriptCase{"function h(a, b, c) return c end return h(1)", "nil"},
        ScriptCase{"function h(a, b) return a .. b end return h('x', 'y', #'abc')", "xy"},
        ScriptCase{"s = '' function p(v) s = s .. v return v end function h(a, b) s = s .. '|' return a + b end "
                   "return h(p(1), p(2)) .. s",
                   "312|"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

namespace {

// Closures made in a loop keep the variables of their own pass.
class LoopClosure : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(LoopClosure, SeesItsOwnPass) {
    EXPECT_EQ(run(QString::fromUtf8(GetParam().source)).value.toStdString(), GetParam().value)
        << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopClosure,
    ::testing::Values(
        ScriptCase{"fs = {} for i = 1, 3 do rawset(fs, i, function() return i end) end "
                   "return rawget(fs, 1)() .. rawget(fs, 2)() .. rawget(fs, 3)()",
                   "123"},
        ScriptCase{"fs = {} for i = 1.5, 3.5 do rawset(fs, #fs + 1, function() return i end) end "
                   "return rawget(fs, 1)() .. ' ' .. rawget(fs, 3)()",
                   "1.5 3.5"},
        ScriptCase{"fs = {} for k, v in pairs({'a', 'b', 'c'}) do "
                   "rawset(fs, k, function() return k .. v end) end "
                   "return rawget(fs, 1)() .. rawget(fs, 2)() .. rawget(fs, 3)()",
                   "1a2b3c"},
        ScriptCase{"fs = {} for k, v in ipairs({'x', 'y'}) do "
                   "local function f() return v end rawset(fs, k, f) end "
                   "return rawget(fs, 1)() .. rawget(fs, 2)()",
                   "xy"},
        // A pass's own locals were always fresh; they stay so beside the loop variable.
        ScriptCase{"fs = {} for i = 1, 2 do local j = i * 10 rawset(fs, i, function() return i + j end) end "
                   "return rawget(fs, 1)() .. ' ' .. rawget(fs, 2)()",
                   "11 22"},
        // A closure can change its pass's variable without touching the next pass.
        ScriptCase{"fs = {} for i = 1, 3 do rawset(fs, i, function() i = i + 100 return i end) end "
                   "x = rawget(fs, 1)() return rawget(fs, 1)() .. ' ' .. rawget(fs, 2)()",
                   "201 102"},
        // Loops whose bodies make no function behave as before.
        ScriptCase{"s = 0 for i = 1, 10 do s = s + i end return s", "55"},
        ScriptCase{"s = '' for k, v in pairs({a = 1, b = 2}) do s = s .. k .. v end return s", "a1b2"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

// The passes of a loop body that makes no function share one scope: every pass still starts with its
// locals undeclared, also after a break, in nested loops and when the loop runs again inside itself.
INSTANTIATE_TEST_SUITE_P(
    PassLocals, LoopClosure,
    ::testing::Values(
        ScriptCase{"function f() local r = '' for i = 1, 3 do r = r .. tostring(x) local x = i end return r end "
                   "x = 'g' return f()",
                   "ggg"},
        ScriptCase{"s = '' i = 0 while i < 3 do i = i + 1 if i == 2 then local y = 'b' s = s .. y end "
                   "local z = i s = s .. z end return s",
                   "1b23"},
        ScriptCase{"t = '' for i = 1, 2 do local a = i for j = 1, 2 do local b = a * 10 + j t = t .. b .. ' ' end "
                   "end return t",
                   "11 12 21 22 "},
        ScriptCase{"function g(n) local c = 0 while true do local k = n c = c + 1 if c >= k then break end end "
                   "return c end return g(2) .. g(3)",
                   "23"},
        ScriptCase{"function h(n) local out = '' for k, v in pairs({'a', 'b'}) do local w = v .. n "
                   "if n > 0 then out = out .. h(n - 1) end out = out .. w end return out end return h(2)",
                   "a0b0a1a0b0b1a2a0b0a1a0b0b1b2"},
        ScriptCase{"r = '' repeat local v = #r r = r .. v until #r > 3 return r", "0123"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

// Locals live in slots of their scope: a slot is empty until its declaration runs, a shadowing local has a
// slot of its own, and a function keeps the slots of the call that made it after that call has ended.
class LocalSlots : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(LocalSlots, FindEachNameWhereItIsBound) {
    EXPECT_EQ(run(QString::fromUtf8(GetParam().source)).value.toStdString(), GetParam().value)
        << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, LocalSlots,
    ::testing::Values(
        ScriptCase{"local x = 1 if true then local x = 2 y = x end return y .. x", "21"},
        // Before its declaration runs, a name is found further out.
        ScriptCase{"function f() x = 'g' local r = x local x = 'l' return r .. x end return f()", "gl"},
        ScriptCase{"function g() local function f() return x end local x = 5 return f() end return g()", "5"},
        ScriptCase{"function mk(n) local k = n * 2 return function() return n + k end end "
                   "f = mk(1) g = mk(5) return f() .. ' ' .. g()",
                   "3 15"},
        ScriptCase{"function outer() local v = 1 local function inc() v = v + 1 return v end inc() "
                   "return inc() .. v end return outer()",
                   "33"},
        // Every call has its own slots, also when it recurses.
        ScriptCase{"function f(n) local m = n if n > 0 then f(n - 1) end return m end return f(5)", "5"},
        ScriptCase{"s = 0 for i = 1, 3 do local d = i * 2 s = s + d end return s", "12"},
        ScriptCase{"i = 0 t = '' while i < 3 do i = i + 1 local c = i .. '' t = t .. c end return t", "123"},
        ScriptCase{"r = '' repeat local v = 'a' r = r .. v until #r > 2 return r", "aaa"},
        // A repeated parameter or loop name is one variable, the last value winning.
        ScriptCase{"function f(a, a) return a end return f(1, 2)", "2"},
        ScriptCase{"t = '' for k, k in pairs({x = 1}) do t = t .. k end return t", "1"},
        // A name declared by more enclosing scopes than a use keeps slots for.
        ScriptCase{"local a = 1 function f() local a = 2 if true then local a = 3 for a = 4, 4 do "
                   "if true then local a = 5 z = a end end end return a end return f() .. z",
                   "25"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

INSTANTIATE_TEST_SUITE_P(
    Scopes, ScriptFailure,
    ::testing::Values(
        FailureCase{"function f() local a = 1 local a = 2 end f()",
                    "Invalid argument(s): Cannot override local scope \"a\"."},
        FailureCase{"function f(n) local n = 1 end f(1)",
                    "Invalid argument(s): Cannot override local scope \"n\"."},
        FailureCase{"function f() return ... end return f()",
                    "EvaluationException: Variadic arguments (...) can only be used inside variadic functions"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

// A function made by one run still reads the globals of that run when another run calls it.
TEST(LocalSlots, FunctionsOfAnEndedRunKeepTheirGlobals) {
    const QString value = runOnScriptThread([] {
        LuaEnv first = LuaEnv::withStdlib();
        const Value f = evaluate(parse(QStringLiteral("g = 'first' local k = 'k' function f() return g .. k end "
                                                      "return f")),
                                 first);
        LuaEnv second = LuaEnv::withStdlib({{QStringLiteral("f"), f}});
        return scriptText(evaluate(parse(QStringLiteral("g = 'second' return f() .. g")), second));
    });
    EXPECT_EQ(value, QStringLiteral("firstksecond"));
}

// The library's functions are shared by the runs of a thread, but its tables are each run's own.
TEST(Library, WhatARunChangesInTheLibraryTablesNeverReachesTheNext) {
    EXPECT_EQ(run(QStringLiteral("rawset(math, 'pi', 3) rawset(string, 'len', nil) return math.pi")).value,
              QStringLiteral("3"));
    EXPECT_EQ(run(QStringLiteral("return tostring(math.pi == 3) .. ' ' .. string.len('abc')")).value,
              QStringLiteral("false 3"));
}

TEST(ScriptMemory, RunningOutOfMemoryIsAScriptError) {
    LuaEnv env = LuaEnv::withStdlib({
        {QStringLiteral("exhaust"),
         Value::hostFunction(QStringLiteral("exhaust"), [](Args) -> Value { throw std::bad_alloc(); })},
    });
    try {
        evaluate(parse(QStringLiteral("t = {1, 2, 3} exhaust()")), env);
        FAIL() << "no failure";
    } catch (const LuaException &e) {
        EXPECT_EQ(e.textForm(), QStringLiteral("EvaluationException: not enough memory"));
    }
    // The engine stays usable after the failure.
    EXPECT_EQ(run(QStringLiteral("return 1 + 1")).value, QStringLiteral("2"));
}

TEST(ScriptMemory, ConcatenationIsBoundedLikeStringRep) {
    EXPECT_EQ(failureOf(QStringLiteral("s = 'ab' for i = 1, 40 do s = s .. s end return #s")),
              QStringLiteral("EvaluationException: concatenation result is too large"));
    EXPECT_EQ(failureOf(QStringLiteral("s = string.rep('a', 67108864) return #(s .. 'b')")),
              QStringLiteral("EvaluationException: concatenation result is too large"));
    // Up to the bound itself, concatenation works.
    EXPECT_EQ(run(QStringLiteral("s = string.rep('a', 67108863) return #(s .. 'b')")).value,
              QStringLiteral("67108864"));
}

} // namespace

namespace {

const char *const kSum = "function sum(n) if n == 0 then return 0 end return n + sum(n - 1) end ";

// Runs the job on a new thread of `stackSize` bytes of stack and waits for it.
template <class F> void onThreadWithStack(uint stackSize, F job) {
    std::unique_ptr<QThread> thread(QThread::create(std::move(job)));
    thread->setStackSize(stackSize);
    thread->start();
    thread->wait();
}

// Runs the job on a new thread of 1 MiB of stack, as Windows gives its worker threads, and waits for it.
template <class F> void onSmallStackThread(F job) {
    onThreadWithStack(1u << 20, std::move(job));
}

TEST(ScriptStack, RecursionGoesDeeperThanTwoHundredCalls) {
    EXPECT_EQ(run(QString::fromUtf8(kSum) + QStringLiteral("return sum(250)")).value, QStringLiteral("31375"));
}

TEST(ScriptStack, DeepRecursionFromASmallStackThreadRunsOnAScriptThread) {
    QString deep;
    QString endless;
    onSmallStackThread([&] {
        deep = run(QString::fromUtf8(kSum) + QStringLiteral("return sum(2500)")).value;
        endless = failureOf(QStringLiteral("function f(n) return 1 + f(n + 1) end return f(1)"));
    });
    EXPECT_EQ(deep, QStringLiteral("3126250"));
    EXPECT_EQ(endless, QStringLiteral("EvaluationException: stack overflow"));
}

// A pool of background threads given script stacks runs its scripts in place, on its own threads and with the
// whole budget of a script thread; the thread is an ordinary thread again once the scope ends.
TEST(ScriptStack, APoolWithScriptStacksRunsScriptsInPlaceInsideTheScope) {
    QThreadPool pool;
    useScriptStacks(pool);
    QThread *worker = nullptr;
    QThread *ranOn = nullptr;
    QString deep;
    QString endless;
    bool afterScope = true;
    bool nestedKeepsScriptThread = false;
    pool.start([&] {
        worker = QThread::currentThread();
        {
            const ScriptThreadScope scope;
            ranOn = runOnScriptThread([] { return QThread::currentThread(); });
            deep = run(QString::fromUtf8(kSum) + QStringLiteral("return sum(2500)")).value;
            // Runs to the end of the budget on this thread's own stack.
            endless = failureOf(QStringLiteral("function f(n) return 1 + f(n + 1) end return f(1)"));
        }
        afterScope = onScriptThread();
    });
    pool.waitForDone();
    runOnScriptThread([&] {
        { const ScriptThreadScope nested; }
        nestedKeepsScriptThread = onScriptThread();
    });
    EXPECT_EQ(ranOn, worker);
    EXPECT_EQ(deep, QStringLiteral("3126250"));
    EXPECT_EQ(endless, QStringLiteral("EvaluationException: stack overflow"));
    EXPECT_FALSE(afterScope);
    EXPECT_TRUE(nestedKeepsScriptThread);
}

// What runScript runs, seen from inside the job: the thread, the failure or value of a script, and where each
// start of the deep and the endless job ran (true on a script thread).
struct ScriptJobRun {
    QThread *caller = nullptr;
    QThread *ranOn = nullptr;
    bool onScriptThreadInside = true;
    QString deep;
    QString endless;
    std::vector<bool> deepRuns;
    std::vector<bool> endlessRuns;
};

ScriptJobRun runScriptJobs() {
    ScriptJobRun seen;
    seen.caller = QThread::currentThread();
    runScript([&] {
        seen.ranOn = QThread::currentThread();
        seen.onScriptThreadInside = onScriptThread();
    });
    seen.deep = runScript([&] {
        seen.deepRuns.push_back(onScriptThread());
        LuaEnv env = LuaEnv::withStdlib();
        return scriptText(evaluate(parse(QString::fromUtf8(kSum) + QStringLiteral("return sum(2500)")), env));
    });
    try {
        runScript([&] {
            seen.endlessRuns.push_back(onScriptThread());
            LuaEnv env = LuaEnv::withStdlib();
            evaluate(parse(QStringLiteral("function f(n) return 1 + f(n + 1) end return f(1)")), env);
        });
        seen.endless = QStringLiteral("no failure");
    } catch (const LuaException &e) {
        seen.endless = e.textForm();
    }
    return seen;
}

// A thread whose own stack leaves room for an evaluation runs the job in place, without being made a script
// thread; a recursion too deep for that room is run again on a script thread and ends as it would there. The
// room is fixed: a thread of 3 MiB may be handed the larger stack of a thread that ended before it (as the
// one of 12 MiB here), where the deep recursion would fit in place.
TEST(ScriptStack, AJobRunsInPlaceOnAThreadWithRoomAndDeepRecursionEndsAsOnAScriptThread) {
    onThreadWithStack(12u << 20, [] {});
    ScriptJobRun seen;
    onThreadWithStack(3u << 20, [&] {
        const FixedStackRoom room((3u << 20) - (256u << 10));
        seen = runScriptJobs();
    });
    EXPECT_EQ(seen.ranOn, seen.caller);
    EXPECT_FALSE(seen.onScriptThreadInside);
    EXPECT_EQ(seen.deep, QStringLiteral("3126250"));
    EXPECT_EQ(seen.deepRuns, (std::vector<bool>{false, true}));
    EXPECT_EQ(seen.endless, QStringLiteral("EvaluationException: stack overflow"));
    EXPECT_EQ(seen.endlessRuns, (std::vector<bool>{false, true}));
}

TEST(ScriptStack, AJobFromASmallStackThreadRunsOnAScriptThread) {
    ScriptJobRun seen;
    onSmallStackThread([&] { seen = runScriptJobs(); });
    EXPECT_NE(seen.ranOn, seen.caller);
    EXPECT_TRUE(seen.onScriptThreadInside);
    EXPECT_EQ(seen.deep, QStringLiteral("3126250"));
    EXPECT_EQ(seen.deepRuns, std::vector<bool>{true});
    EXPECT_EQ(seen.endless, QStringLiteral("EvaluationException: stack overflow"));
    EXPECT_EQ(seen.endlessRuns, std::vector<bool>{true});
}

TEST(ScriptStack, EvaluatingOnAThreadOfUnknownStackStaysWithinASmallBudget) {
    QString outcome;
    onSmallStackThread([&] {
        LuaEnv env = LuaEnv::withStdlib();
        try {
            evaluate(parse(QStringLiteral("function f(n) return 1 + f(n + 1) end return f(1)")), env);
            outcome = QStringLiteral("no failure");
        } catch (const LuaException &e) {
            outcome = e.textForm();
        }
    });
    EXPECT_EQ(outcome, QStringLiteral("EvaluationException: stack overflow"));
}

} // namespace

// The step observer sees every call, loop pass and concatenation, and what it throws ends the run.
namespace {

struct StepCase {
    const char *source;
    int steps;
};

class StepObserver : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepObserver, CountsCallsPassesAndConcatenations) {
    const int steps = runOnScriptThread([&] {
        LuaEnv env = LuaEnv::withStdlib();
        int seen = 0;
        env.onStep = [&seen] { ++seen; };
        evaluate(parse(QString::fromUtf8(GetParam().source)), env);
        return seen;
    });
    EXPECT_EQ(steps, GetParam().steps) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StepObserver,
    ::testing::Values(StepCase{"x = 1 + 2", 0}, StepCase{"for i = 1, 5 do x = i end", 5},
                      StepCase{"i = 0 while i < 3 do i = i + 1 end", 3},
                      StepCase{"function f(n) return n end return f(1) .. f(2)", 3},
                      StepCase{"return tostring(1)", 1}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

struct Stop {};

TEST(StepObserver, ThrowingEndsEndlessLoops) {
    for (const char *source : {"while true do end", "repeat until false", "function f() return f() end f()"}) {
        int seen = 0;
        EXPECT_THROW(runOnScriptThread([&] {
                         LuaEnv env = LuaEnv::withStdlib();
                         env.onStep = [&seen] {
                             if (++seen == 1000)
                                 throw Stop{};
                         };
                         evaluate(parse(QString::fromUtf8(source)), env);
                     }),
                     Stop)
            << source;
        EXPECT_EQ(seen, 1000) << source;
    }
}

} // namespace

namespace {

// Numeric for loops and while loops: the counter, the step and the bounds, and the value a loop ends with.
INSTANTIATE_TEST_SUITE_P(
    CountedLoopBounds, Script,
    ::testing::Values(
        // A real step or bound makes the sums real; the first pass keeps the start as it is.
        ScriptCase{"r = '' for i = 1, 2, 0.5 do r = r .. i .. ' ' end return r", "1 1.5 2.0 "},
        ScriptCase{"r = '' for i = 1.0, 2 do r = r .. i .. ' ' end return r", "1.0 2.0 "},
        ScriptCase{"r = '' for i = 1, 2.5 do r = r .. i .. ' ' end return r", "1 2 "},
        ScriptCase{"r = '' for i = 2, 1, -0.5 do r = r .. i .. ' ' end return r", "2 1.5 1.0 "},
        // Negative steps count down; a range the step cannot reach runs no pass.
        ScriptCase{"r = '' for i = 3, 1, -1 do r = r .. i end return r", "321"},
        ScriptCase{"n = 0 for i = 1, 3, -1 do n = n + 1 end return n", "0"},
        ScriptCase{"n = 0 for i = 3, 1 do n = n + 1 end return n", "0"},
        ScriptCase{"n = 0 for i = 1, 0 / 0 do n = n + 1 end return n", "0"},
        // A counter that would leave the 64-bit range ends the loop instead of wrapping.
        ScriptCase{"n = 0 for i = 9223372036854775805, 9223372036854775807 do n = n + 1 end return n", "3"},
        ScriptCase{"m = -9223372036854775807 - 1 n = 0 for i = m + 2, m, -1 do n = n + 1 end return n", "3"},
        ScriptCase{"n = 0 for i = 1, 9223372036854775807, 4611686018427387904 do n = n + 1 end return n", "2"},
        ScriptCase{"r = '' for i = 9223372036854775806, 9223372036854775807, 0.5 do r = r .. i .. ' ' end "
                   "return r",
                   "9223372036854775806 "},
        // Sums inside the body wrap as integers and stay real once real.
        ScriptCase{"s = 9223372036854775800 for i = 1, 10 do s = s + 1 end return s", "-9223372036854775806"},
        ScriptCase{"s = 0 for i = 1, 4 do s = s + 0.5 end return s .. ''", "2.0"},
        ScriptCase{"s = 0 for i = 1, 100000 do s = s + i * 2 end return s", "10000100000"},
        ScriptCase{"i = 0 s = 0 while i < 100000 do i = i + 1 s = s + i end return s", "5000050000"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

INSTANTIATE_TEST_SUITE_P(
    CountedLoopCounter, Script,
    ::testing::Values(
        // The body may change its variable; the next pass gets the counter's next value all the same.
        ScriptCase{"r = '' for i = 1, 3 do i = i * 10 r = r .. i .. ' ' end return r", "10 20 30 "},
        ScriptCase{"r = '' for i = 1, 2 do r = r .. i i = 'x' r = r .. i end return r", "1x2x"},
        ScriptCase{"r = '' for i = 1, 3 do local i = i * 2 r = r .. i end return r", "246"},
        ScriptCase{"r = '' for i = 1, 2 do for i = i, i + 1 do r = r .. i end r = r .. i end return r", "121232"},
        ScriptCase{"function f(n) local s = 0 for i = 1, n do s = s + i end return s end return f(10) + f(20)",
                   "265"},
        ScriptCase{"function f(n) if n == 0 then return 0 end local s = 0 for i = 1, 2 do s = s + f(n - 1) + i "
                   "end return s end return f(3)",
                   "21"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

// A loop's value is the one of its last completed pass; a function without a return gives it back.
INSTANTIATE_TEST_SUITE_P(
    LoopValues, Script,
    ::testing::Values(
        ScriptCase{"function f() for i = 1, 3 do x = i * 2 end end return f()", "6"},
        ScriptCase{"function f() for i = 1, 5 do if i == 3 then break end x = i end end return f()", "2"},
        ScriptCase{"function f() local i = 0 while i < 3 do i = i + 1 end end return f()", "3"},
        ScriptCase{"function f() local i = 0 while i < 9 do i = i + 1 if i == 4 then break end end end "
                   "return f()",
                   "nil"},
        // A break raised in a called function ends the caller's loop.
        ScriptCase{"function g() break end s = 0 for i = 1, 5 do s = s + i if i == 2 then g() end end return s",
                   "3"},
        ScriptCase{"function g() break end i = 0 while true do i = i + 1 if i == 4 then g() end end return i",
                   "4"},
        ScriptCase{"function g() break end function h(n) local t = {n} g() end s = 0 "
                   "for i = 1, 5 do s = s + i h(i) end return s",
                   "1"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

// Calls of script functions: how arguments reach the parameters, and closures that outlive the call or the
// pass that made them.
INSTANTIATE_TEST_SUITE_P(
    CallArguments, Script,
    ::testing::Values(
        // Arguments are computed in the caller's scope, whatever the callee's parameters are called.
        ScriptCase{"function f(a, b) return a .. b end function g(a, b) return f(b, a) end return g(1, 2)", "21"},
        ScriptCase{"function f(n) return n + 1 end return f(f(f(1)))", "4"},
        ScriptCase{"function f(n) n = n * 2 return n end x = 5 return f(x) .. x", "105"},
        ScriptCase{"function f(a) x = a end return f(4)", "4"},
        ScriptCase{"function f(a, b) local t = {a, b} return t end return f(1) .. ''", "{1: 1, 2: null}"},
        ScriptCase{"function d(n) if n == 0 then return 0 end local m = n - 1 return 1 + d(m) end return d(2000)",
                   "2000"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

// Functions made inside a call, in one of its blocks or loop passes, keep that call's variables after it
// has ended; calls of functions that make none keep working beside them.
INSTANTIATE_TEST_SUITE_P(
    CallClosures, Script,
    ::testing::Values(
        ScriptCase{"function mk(n) if n > 0 then local k = n * 2 return function() return k end end end "
                   "f = mk(3) g = mk(4) return f() + g()",
                   "14"},
        ScriptCase{"function mk() local fs = {} for i = 1, 3 do rawset(fs, i, function() return i end) end "
                   "return fs end fs = mk() return rawget(fs, 1)() .. rawget(fs, 3)()",
                   "13"},
        ScriptCase{"function mk() local fs = {} local i = 0 while i < 3 do i = i + 1 local j = i "
                   "rawset(fs, i, function() return j end) end return fs end "
                   "fs = mk() return rawget(fs, 1)() .. rawget(fs, 3)()",
                   "13"},
        ScriptCase{"function add(a, b) return a + b end function mk(x) return function(y) return add(x, y) end end "
                   "return mk(2)(3)",
                   "5"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

// A failure inside calls leaves the run with its own message, and every value those calls held is
// released by then.
class FailingCall : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailingCall, EndsTheRunAndReleasesItsScopes) {
    const std::size_t before = trackedObjectCount();
    QString failure = QStringLiteral("no failure");
    {
        LuaEnv env = LuaEnv::withStdlib();
        try {
            evaluate(parse(QString::fromUtf8(GetParam().source)), env);
        } catch (const LuaException &e) {
            failure = e.textForm();
        }
    }
    EXPECT_EQ(failure.toStdString(), GetParam().failure) << GetParam().source;
    EXPECT_EQ(trackedObjectCount(), before) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailingCall,
    ::testing::Values(
        FailureCase{"function f(a) local t = {a} return a + t end return f(1)",
                    "TypeError: attempt to perform arithmetic on a table value"},
        FailureCase{"function f(a) local t = {a} return g(a) end return f(1)",
                    "EvaluationException: reference to unknown key: g"},
        FailureCase{"function f(a, b) return a end return f({1}, 1 + nil)",
                    "TypeError: attempt to perform arithmetic on a nil value"},
        FailureCase{"function f(n) local t = {n} if n == 50 then return t + 1 end return f(n + 1) end return f(1)",
                    "TypeError: attempt to perform arithmetic on a table value"},
        FailureCase{"function f(n) local t = {n} if n == 20 then local u = 1 local u = 2 end return f(n + 1) end "
                    "return f(1)",
                    "Invalid argument(s): Cannot override local scope \"u\"."},
        FailureCase{"function f(n) local t = {n} for i = 1, 3 do local u = {i} end return f(n + 1) end return f(1)",
                    "EvaluationException: stack overflow"},
        FailureCase{"function f(n) local t = {n} while true do local u = {n} return f(n + 1) end end return f(1)",
                    "EvaluationException: stack overflow"},
        FailureCase{"function g() break end function h(n) local t = {n} g() end h(1)",
                    "EvaluationException: break outside of a loop"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

INSTANTIATE_TEST_SUITE_P(
    ZeroStep, ScriptFailure,
    ::testing::Values(FailureCase{"for i = 3, 1, 0.0 do end", "EvaluationException: 'for' step is zero"},
                      FailureCase{"for i = 1.5, 3, 0 do end", "EvaluationException: 'for' step is zero"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

} // namespace
