// Numeric for loops, while loops and calls of script functions: the counter, the step and the bounds, the
// value a loop ends with, how arguments reach the parameters, closures that outlive the call or the pass
// that made them, and failures that leave a call.

#include "lua_run.h"

#include <gtest/gtest.h>

using namespace vyn::lua;
using vyn::lua::test::failureOf;
using vyn::lua::test::run;

namespace {

struct ScriptCase {
    const char *source;
    const char *value;
};

class CountedLoop : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(CountedLoop, RunsItsPasses) {
    EXPECT_EQ(run(QString::fromUtf8(GetParam().source)).value.toStdString(), GetParam().value)
        << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, CountedLoop,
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
        ScriptCase{"i = 0 s = 0 while i < 100000 do i = i + 1 s = s + i end return s", "5000050000"}));

INSTANTIATE_TEST_SUITE_P(
    Counter, CountedLoop,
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
                   "21"}));

// A loop's value is the one of its last completed pass; a function without a return gives it back.
INSTANTIATE_TEST_SUITE_P(
    Values, CountedLoop,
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
                   "1"}));

class Calls : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Calls, ReturnTheirValue) {
    EXPECT_EQ(run(QString::fromUtf8(GetParam().source)).value.toStdString(), GetParam().value)
        << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Calls,
    ::testing::Values(
        // Arguments are computed in the caller's scope, whatever the callee's parameters are called.
        ScriptCase{"function f(a, b) return a .. b end function g(a, b) return f(b, a) end return g(1, 2)", "21"},
        ScriptCase{"function f(n) return n + 1 end return f(f(f(1)))", "4"},
        ScriptCase{"function f(n) n = n * 2 return n end x = 5 return f(x) .. x", "105"},
        ScriptCase{"function f(a) x = a end return f(4)", "4"},
        ScriptCase{"function f(a, b) local t = {a, b} return t end return f(1) .. ''", "{1: 1, 2: null}"},
        ScriptCase{"function d(n) if n == 0 then return 0 end local m = n - 1 return 1 + d(m) end return d(2000)",
                   "2000"}));

// Functions made inside a call, in one of its blocks or loop passes, keep that call's variables after it
// has ended; calls of functions that make none keep working beside them.
INSTANTIATE_TEST_SUITE_P(
    Closures, Calls,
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
                   "5"}));

struct FailureCase {
    const char *source;
    const char *failure;
};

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
                    "EvaluationException: break outside of a loop"}));

TEST(CountedLoop, ZeroStepIsAScriptError) {
    for (const char *source : {"for i = 1, 3, 0 do end", "for i = 3, 1, 0.0 do end", "for i = 1.5, 3, 0 do end"}) {
        EXPECT_EQ(failureOf(QString::fromUtf8(source)), QStringLiteral("EvaluationException: 'for' step is zero"))
            << source;
    }
}

} // namespace
