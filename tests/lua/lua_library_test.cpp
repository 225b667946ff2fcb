// Library tables: calls of the basic, "string" and "math" functions with their results or refusals.

#include "lua_run.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

using namespace vyn::lua;
using vyn::lua::test::failureOf;
using vyn::lua::test::run;

namespace {

struct CallCase {
    const char *expression;
    const char *value; // script text of the value, or the failure's text form
};

class Library : public ::testing::TestWithParam<CallCase> {};

TEST_P(Library, Returns) {
    const QString source = QStringLiteral("return ") + QString::fromUtf8(GetParam().expression);
    QString got;
    try {
        got = run(source).value;
    } catch (const LuaException &e) {
        got = e.textForm();
    }
    EXPECT_EQ(got.toStdString(), GetParam().value) << GetParam().expression;
}

INSTANTIATE_TEST_SUITE_P(
    Basic, Library,
    ::testing::Values(
        CallCase{"tostring(5.0)", "5"}, CallCase{"tostring(0.5)", "0.5"},
        CallCase{"tostring(math.huge)", "Infinity"}, CallCase{"tostring(-0.0)", "0"},
        CallCase{"tostring(10.0 ^ 20)", "100000000000000000000.0"}, CallCase{"tostring(10.0 ^ 21)", "1e+21"},
        CallCase{"tostring(2.0 ^ 63)", "9223372036854776000.0"}, CallCase{"tostring(0.000001)", "0.000001"},
        CallCase{"tostring(0.00000015)", "1.5e-7"}, CallCase{"tostring(0 / 0)", "NaN"},
        CallCase{"tostring()", "nil"}, CallCase{"tostring(nil)", "nil"}, CallCase{"-0.0 .. ''", "-0.0"},
        CallCase{"type(pairs({}))", "userdata"}, CallCase{"type(print)", "function"},
        CallCase{"type(string.len)", "function"}, CallCase{"type()", "nil"}, CallCase{"type({})", "table"},
        CallCase{"type(1.5)", "number"}, CallCase{"type('a')", "string"}, CallCase{"type(true)", "boolean"},
        CallCase{"tonumber(' 42 ')", "42"}, CallCase{"tonumber('0x1A')", "26"},
        CallCase{"tonumber('0x10')", "16"}, CallCase{"tonumber('1e3') .. ''", "1000.0"},
        CallCase{"tonumber('0x1p4')", "nil"}, CallCase{"tonumber('0x1.8')", "nil"},
        CallCase{"tonumber('12abc')", "nil"}, CallCase{"tonumber('word')", "nil"},
        CallCase{"tonumber(true)", "nil"}, CallCase{"tonumber(7, 2)", "7"},
        CallCase{"tonumber('-3.5')", "-3.5"},
        CallCase{"tonumber('99999999999999999999') .. ''", "100000000000000000000.0"},
        CallCase{"tonumber()", "nil"}, CallCase{"pairs()", "nil"},
        CallCase{"pairs(1)", "EvaluationException: pairs() requires a table"},
        CallCase{"ipairs('x')", "EvaluationException: ipairs() requires a table"},
        CallCase{"next({}) .. ''", "[null]"}, CallCase{"next({5}) .. ''", "[1, 5]"},
        CallCase{"next({5, 6}, 1) .. ''", "[2, 6]"}, CallCase{"next({5, 6}, 2) .. ''", "[null]"},
        CallCase{"next({5}, 'missing') .. ''", "[null]"}, CallCase{"next()", "nil"},
        CallCase{"next(3)", "EvaluationException: next() requires a table"}, CallCase{"rawget({7}, 1)", "7"},
        CallCase{"rawget({7}, nil)", "nil"}, CallCase{"rawget({7})", "nil"},
        CallCase{"rawget(1, 1)", "EvaluationException: rawget() requires a table"},
        CallCase{"rawset({}, 'a', 1) .. ''", "{a: 1}"}, CallCase{"rawset({}, nil, 1) .. ''", "{}"},
        CallCase{"rawset(1, 2)", "1"}, CallCase{"rawset()", "nil"},
        CallCase{"rawset(1, 2, 3)", "EvaluationException: rawset() requires a table"},
        CallCase{"rawget(rawset({}, 1.0, 'x'), 1)", "x"},
        CallCase{"getmetatable(setmetatable({}, {a = 1})) .. ''", "{a: 1}"},
        CallCase{"getmetatable({})", "nil"}, CallCase{"getmetatable(1)", "nil"},
        CallCase{"setmetatable(1, {})", "EvaluationException: setmetatable() requires a table"},
        CallCase{"setmetatable({}, 1)", "EvaluationException: metatable must be a table or nil"},
        CallCase{"getmetatable(setmetatable(setmetatable({}, {}), nil))", "nil"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.expression); });

INSTANTIATE_TEST_SUITE_P(
    String, Library,
    ::testing::Values(
        CallCase{"string.len('héllo')", "5"}, CallCase{"string.len()", "0"},
        CallCase{"string.len(5)", "EvaluationException: string.len requires a string"},
        CallCase{"string.upper('ação')", "AÇÃO"}, CallCase{"string.lower('ÉA')", "éa"},
        CallCase{"string.upper()", ""}, CallCase{"string.sub('hello', 2, 0)", "ello"},
        CallCase{"string.sub('hello', 0)", ""}, CallCase{"string.sub('hello', -3)", "llo"},
        CallCase{"string.sub('hello', 2.0)", "hello"}, CallCase{"string.sub('hello', 2, 3)", "el"},
        CallCase{"string.sub('hello', 4, 2)", ""}, CallCase{"string.sub('hello', -100, 100)", "hello"},
        CallCase{"string.sub('hello', -9223372036854775807 - 1, 9223372036854775807)", "hello"},
        CallCase{"string.sub(1)", "EvaluationException: string.sub requires a string"},
        CallCase{"string.find('a.b', '.') .. ''", "[2, 2]"}, CallCase{"string.find('abc', 'x')", "nil"},
        CallCase{"string.find('abcabc', 'bc', 3) .. ''", "[5, 6]"},
        CallCase{"string.find('abc', '') .. ''", "[1, 0]"}, CallCase{"string.find('abc')", "nil"},
        CallCase{"string.find('abc', 1)", "EvaluationException: string.find requires two strings"},
        // Texts long enough to be searched by skipping ahead: first, last and later matches, none, and code
        // units that share their low byte with the needle's ('Ł' and 'A').
        CallCase{"string.find(string.rep('ab', 40), 'abab') .. ''", "[1, 4]"},
        CallCase{"string.find(string.rep('ab', 40) .. 'abc', 'abc') .. ''", "[81, 83]"},
        CallCase{"string.find(string.rep('ab', 40), 'abba')", "nil"},
        CallCase{"string.find('word ' .. string.rep('-', 70) .. ' word ', ' word ', 2) .. ''", "[76, 81]"},
        CallCase{"string.find(string.rep('xŁ', 40) .. 'xA', 'xA') .. ''", "[81, 82]"},
        CallCase{"string.find(string.rep('-A', 40), '-Ł')", "nil"},
        CallCase{"string.rep('ab', 3)", "ababab"}, CallCase{"string.rep('ab', -1)", ""},
        CallCase{"string.rep('ab', 2, 'x')", "abab"}, CallCase{"string.rep('ab')", ""},
        CallCase{"string.rep('ab', 1.5)", "EvaluationException: string.rep requires a string and number"},
        CallCase{"string.rep('ab', 1000000000000)", "EvaluationException: string.rep result is too large"},
        CallCase{"string.reverse('abc')", "cba"}, CallCase{"string.char(72, 105)", "Hi"},
        CallCase{"string.char()", ""},
        CallCase{"string.char(256)", "EvaluationException: string.char requires valid character codes"},
        CallCase{"string.byte('A')", "65"}, CallCase{"string.byte('AB', 2)", "66"},
        CallCase{"string.byte('A', 0)", "nil"}, CallCase{"string.byte('A', 2)", "nil"},
        CallCase{"string.byte()", "nil"}, CallCase{"string.format('%.1f', 2)", "%.1f"},
        CallCase{"string.format('%d', 3.9)", "3"}, CallCase{"string.format('%d', -3.9)", "-3"},
        CallCase{"string.format('%f', 1)", "1"}, CallCase{"string.format('%f %g', 1.5, 5.0)", "1.5 5.0"},
        CallCase{"string.format('%d', 'x')", "0"}, CallCase{"string.format('%s=%s', 'a')", "a=%s"},
        CallCase{"string.format('%q', 'say \"hi\"')", "\"say \\\"hi\\\"\""},
        CallCase{"string.format('%q', 5.0)", "5"}, CallCase{"string.format('100%%')", "100%"},
        CallCase{"string.format('%%s', 'x')", "%x"},
        CallCase{"string.format('%s', {}) == tostring({})", "true"},
        CallCase{"string.format('%d', 10.0 ^ 300)", "ArithmeticError: number has no integer representation"},
        CallCase{"string.format('%d', 0 / 0)", "ArithmeticError: number has no integer representation"},
        CallCase{"string.format()", ""},
        CallCase{"string.format(1)", "EvaluationException: string.format requires a format string"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.expression); });

INSTANTIATE_TEST_SUITE_P(
    Math, Library,
    ::testing::Values(
        CallCase{"math.pi", "3.141592653589793"}, CallCase{"math.floor(3.7) .. ''", "3"},
        CallCase{"math.floor(-3.5)", "-4"}, CallCase{"math.ceil(3.2)", "4"}, CallCase{"math.floor(7)", "7"},
        CallCase{"math.floor()", "0"},
        CallCase{"math.floor('x')", "EvaluationException: math.floor requires a number"},
        CallCase{"math.floor(10.0 ^ 300)", "ArithmeticError: number has no integer representation"},
        CallCase{"math.ceil(math.huge)", "ArithmeticError: number has no integer representation"},
        CallCase{"math.max(1, 2.5, 2) .. ''", "2.5"}, CallCase{"math.max(2, 2.0) .. ''", "2"},
        CallCase{"math.max(0 / 0, 1)", "1"}, CallCase{"math.min()", "Infinity"},
        CallCase{"math.max()", "-Infinity"}, CallCase{"math.min(3, 1, 2)", "1"},
        CallCase{"math.max(1, 'a')", "EvaluationException: math.max requires numbers"},
        CallCase{"math.abs(-3)", "3"}, CallCase{"math.abs(-2.5)", "2.5"}, CallCase{"math.abs()", "0"},
        CallCase{"math.pow(2, 10) .. ''", "1024"}, CallCase{"math.pow(2)", "1"},
        CallCase{"math.pow(2, -1) .. ''", "0.5"}, CallCase{"math.sqrt(16) .. ''", "4.0"},
        CallCase{"math.log(1) .. ''", "0.0"}, CallCase{"math.log(8, 2)", "3"}, CallCase{"math.log()", "NaN"},
        CallCase{"math.exp() .. ''", "1"}, CallCase{"math.exp(0) .. ''", "1.0"},
        CallCase{"math.cos() .. ''", "1"}, CallCase{"math.acos()", "1.5707963267948966"},
        CallCase{"math.sin(0) .. ''", "0.0"}, CallCase{"math.atan2(1, 1) == math.pi / 4", "true"},
        CallCase{"math.atan2(1)", "0"}, CallCase{"math.fmod(-5, 3)", "1"}, CallCase{"math.fmod(5, -3)", "2"},
        CallCase{"math.fmod(5, 0)", "ArithmeticError: integer division by zero"},
        CallCase{"math.modf(3.5) .. ''", "[3, 0.5]"}, CallCase{"math.modf(-3.5) .. ''", "[-3, -0.5]"},
        CallCase{"math.modf(4) .. ''", "[4, 0]"}, CallCase{"math.modf() .. ''", "[0, 0]"},
        CallCase{"math.modf(math.huge)", "ArithmeticError: number has no integer representation"},
        CallCase{"math.random(1) .. ''", "1"}, CallCase{"math.random(5, 5)", "5"},
        CallCase{"math.random(0)", "EvaluationException: math.random requires valid integer arguments"},
        CallCase{"math.random(3, 1)", "EvaluationException: math.random requires valid integer arguments"},
        CallCase{"math.random(1.5)", "EvaluationException: math.random requires valid integer arguments"},
        CallCase{"math.random(-9223372036854775807 - 1, 9223372036854775807)",
                 "ArithmeticError: math.random range is too large"},
        CallCase{"math.random(4294967297)", "ArithmeticError: math.random range is too large"},
        CallCase{"math.random(0, 4294967296)", "ArithmeticError: math.random range is too large"},
        CallCase{"math.randomseed(42)", "nil"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.expression); });

TEST(LibraryRandom, DrawsStayInTheirRanges) {
    const auto r =
        run(QStringLiteral("ok = true for i = 1, 200 do "
                           "local a = math.random() local b = math.random(3) local c = math.random(-2, 2) "
                           "local d = math.random(9223372036854775807 - 4294967295, 9223372036854775807) "
                           "if a < 0 or a >= 1 or b < 1 or b > 3 or c < -2 or c > 2 or d < "
                           "9223372036854775807 - 4294967295 then "
                           "ok = false end end return ok"));
    EXPECT_EQ(r.value, QStringLiteral("true"));
}

} // namespace
