// Tables whose integer keys 1..n sit apart from their other keys: the order of first store, length, next,
// pairs, ipairs, equality and hashing stay the same whichever keys came first and whatever breaks the run.

#include "lua_run.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

using vyn::lua::test::run;

namespace {

struct TableCase {
    const char *script; // ends with a return
    const char *value;  // script text of the chunk's value
};

class TableParts : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableParts, KeepOrderAndContent) {
    EXPECT_EQ(run(QString::fromUtf8(GetParam().script)).value.toStdString(), GetParam().value)
        << GetParam().script;
}

// "fill(t, a, b)" stores the keys a..b, each holding its own key.
#define FILL "local function fill(t, a, b) for i = a, b do rawset(t, i, i) end return t end\n"

INSTANTIATE_TEST_SUITE_P(
    Boundary, TableParts,
    ::testing::Values(
        // A text key breaks the run: later integer keys follow it in the order of their store.
        TableCase{FILL "local t = fill({}, 1, 3) rawset(t, 'x', 0) fill(t, 4, 5)\n"
                       "return t .. ' ' .. #t .. ' ' .. rawget(t, 4) .. rawget(t, 5) .. rawget(t, 3)",
                  "{1: 1, 2: 2, 3: 3, x: 0, 4: 4, 5: 5} 6 453"},
        // A hole: key 3 before key 2.
        TableCase{"local t = {} rawset(t, 1, 'a') rawset(t, 3, 'c') rawset(t, 2, 'b')\n"
                  "local s = '' for i, v in ipairs(t) do s = s .. v end return t .. ' ' .. s .. ' ' .. #t",
                  "{1: a, 3: c, 2: b} abc 3"},
        // Storing nil keeps the entry: the length counts it and ipairs stops there.
        TableCase{"local t = {1, 2, 3} rawset(t, 2, nil)\n"
                  "local n = 0 for i, v in ipairs(t) do n = n + 1 end\n"
                  "return t .. ' ' .. #t .. ' ' .. n .. ' ' .. tostring(t == {[3] = 3, [1] = 1})",
                  "{1: 1, 2: null, 3: 3} 3 1 true"},
        TableCase{"local t = {} rawset(t, 1, nil) rawset(t, 2, 2)\n"
                  "local n = 0 for i, v in ipairs(t) do n = n + 1 end return t .. ' ' .. #t .. ' ' .. n",
                  "{1: null, 2: 2} 2 0"},
        // A whole real keeps the key as first written; the integer of the same value is the same key.
        TableCase{"local t = {} rawset(t, 1.0, 'x') rawset(t, 1, 'y') rawset(t, 2, 'z')\n"
                  "return t .. ' ' .. rawget(t, 2.0) .. rawget(t, 1) .. ' ' .. #t",
                  "{1.0: y, 2: z} zy 2"},
        TableCase{"local t = {'a'} rawset(t, 2.0, 'b') rawset(t, 3, 'c') rawset(t, 1.0, 'A')\n"
                  "return t .. ' ' .. rawget(t, 2) .. rawget(t, 3.0)",
                  "{1: A, 2.0: b, 3: c} bc"},
        // Keys below 1 and beyond n + 1 go after the run.
        TableCase{FILL "local t = {} rawset(t, 0, 'z') fill(t, 1, 2) rawset(t, -1, 'm')\n"
                       "return t .. ' ' .. #t",
                  "{0: z, 1: 1, 2: 2, -1: m} 4"},
        TableCase{FILL "local t = fill({}, 1, 2) rawset(t, 4, 4) rawset(t, 3, 3)\n"
                       "local s = '' for i, v in ipairs(t) do s = s .. v end return t .. ' ' .. s",
                  "{1: 1, 2: 2, 4: 4, 3: 3} 1234"},
        // next walks across the boundary and ends after the last entry.
        TableCase{FILL "local t = fill({}, 1, 3) rawset(t, 'x', 'X') rawset(t, 4, 'four')\n"
                       "return next(t, 3) .. next(t, 'x') .. next(t, 4) .. next(t) .. next(t, 9)",
                  "[x, X][4, four][null][1, 1][null]"},
        // pairs reads the table anew each step: entries stored during the loop, on either side, are visited.
        TableCase{"local t = {10, 20}\nlocal s = ''\nfor k, v in pairs(t) do\n  s = s .. k .. '=' .. v .. ' '\n"
                  "  if k == 1 then rawset(t, 3, 30) end\n  if k == 3 then rawset(t, 'w', 40) rawset(t, 4, 50) end\n"
                  "end\nreturn s",
                  "1=10 2=20 3=30 w=40 4=50 "},
        // Equal content in a different order: equal, same hash, and the same key of another table.
        TableCase{FILL "local a = fill({}, 1, 20) local b = {} for i = 20, 1, -1 do rawset(b, i, i) end\n"
                       "local k = {} rawset(k, a, 'found')\n"
                       "return tostring(a == b) .. ' ' .. tostring(tostring(a) == tostring(b)) .. ' ' .. rawget(k, b)",
                  "true true found"},
        // Many entries on both sides: lookups in the hash part after a long run of integer keys.
        TableCase{FILL "local t = fill({}, 1, 100) for i = 1, 50 do rawset(t, 'k' .. i, i) end fill(t, 101, 150)\n"
                       "local s = 0 for k, v in pairs(t) do s = s + v end\n"
                       "local n = 0 for i, v in ipairs(t) do n = n + 1 end\n"
                       "return s .. ' ' .. n .. ' ' .. #t .. ' ' .. rawget(t, 'k50') .. ' ' .. rawget(t, 150) .. "
                       "' ' .. next(t, 100) .. next(t, 'k50')",
                  "12600 150 200 50 150 [k1, 1][101, 101]"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.value); });

#undef FILL

} // namespace
