// Parse tables: script texts with the tree they yield or the place where reading stops.

#include "lua/lua_engine.h"
#include "tree_dump.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace vyn::lua;
using vyn::lua::test::dump;

namespace {

struct TreeCase {
    const char *source;
    const char *tree;
};

class ParseTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ParseTree, YieldsTree) {
    const QString source = QString::fromUtf8(GetParam().source);
    EXPECT_EQ(dump(parse(source)).toStdString(), GetParam().tree) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseTree,
    ::testing::Values(
        TreeCase{"", "{}"}, TreeCase{";\n;;\n", "{}"}, TreeCase{"return \"x\"", "{return 'x'}"},
        TreeCase{"return \"x\"\n", "{return 'x'}"}, TreeCase{"x = 1\n  -- c", "{x = 1; --' c'}"},
        TreeCase{"-- see (1)", "{--' see (1)'}"}, TreeCase{"--[[ a\nb ]]", "{--[[' a\nb ']]}"},
        TreeCase{"x = 1; -- note", "{x = 1 #note}"}, TreeCase{"x = 1 -- note", "{x = 1; --' note'}"},
        TreeCase{"if c then f() end; -- note", "{if c{Call f()}}"},
        TreeCase{"f(1); --  done  ", "{Call f(1) #done}"},
        TreeCase{"if notebook then f() end", "{if Not(ebook){Call f()}}"},
        TreeCase{"localidade = 1", "{local idade = 1}"}, TreeCase{"breakpoint = 1", "{break; point = 1}"},
        TreeCase{"if c then return nil end", "{if c{return nil}}"}, TreeCase{"y = x^2", "{y = x^2}"},
        TreeCase{"y = x ^ 2", "{y = Exponent(x, 2)}"},
        TreeCase{"if a ~= b then end", "{if NotEquals(a, b){}}"}, TreeCase{"x = y; z = 1", "{x = y;; z = 1}"},
        TreeCase{"return;", "{return ;}"}, TreeCase{"x = -2^2", "{x = Negative(Exponent(2, 2))}"},
        TreeCase{"x = 1..2", "{x = Concatenate(1, 2)}"}, TreeCase{"x = 5", "{x = 5}"},
        TreeCase{"x = 5.0", "{x = 5.0}"},
        TreeCase{"x = 99999999999999999999", "{x = 100000000000000000000.0}"},
        TreeCase{"x = \"\\065\\66\"", "{x = 'A66'}"}, TreeCase{"x = '\\x41\\q\\n'", "{x = 'Aq\n'}"},
        TreeCase{"x = [[a\\nb]]", "{x = 'a\\nb'}"}, TreeCase{"g = f(x)(y)", "{g = CallExpr Call f(x)(y)}"},
        TreeCase{"(f)(x)", "{Call f(x)}"}, TreeCase{"string.sub(s, 1)", "{CallField string.sub(s, 1)}"},
        TreeCase{"function f(a, b) return a end", "{function f(a,b){return a}}"},
        TreeCase{"local function f(...) return ... end", "{local function f(...){return ...}}"},
        TreeCase{"f = function(...) return 1 end", "{f = function(){return 1}}"},
        TreeCase{"x = {1 2 3}", "{x = Table{1; 2; 3}}"}, TreeCase{"x = {}", "{x = Table{}}"},
        TreeCase{"x = { a = 1, -- x\nb = 2 }", "{x = Table{a=1 #x; b=2}}"},
        TreeCase{"x = {\n  -- first\n  -- second\n  [1] = 'a', -- inl\n  b = 2}",
                 "{x = Table{[1]='a' #first\nsecond\ninl; b=2}}"},
        TreeCase{"x = {a = 1 -- one\n, b = 2}", "{x = Table{a=1 #one; b=2}}"},
        TreeCase{"x = a + b - c + d", "{x = Add(Subtract(Add(a, b), c), d)}"},
        TreeCase{"x = a .. b .. c", "{x = Concatenate(a, Concatenate(b, c))}"},
        TreeCase{"x = a or b or c and d", "{x = Or(a, b, And(c, d))}"},
        TreeCase{"x = (a or b) or c", "{x = Or(Or(a, b), c)}"},
        TreeCase{"x = not a == b", "{x = Equals(Not(a), b)}"}, TreeCase{"x = a--b", "{x = a; --'b'}"},
        TreeCase{"x = #t * 2 % 3 / 4", "{x = Divide(Modulo(Multiply(Length(t), 2), 3), 4)}"},
        TreeCase{"x = t.a.b[1]", "{x = t.a.b[1]}"},
        TreeCase{"for i = 1, 3 do f(i) end", "{for i=1,3{Call f(i)}}"},
        TreeCase{"for i=3,1,-1 do end", "{for i=3,1,Negative(1){}}"},
        TreeCase{"for k, v in pairs(t) do end", "{for k,v in Call pairs(t){}}"},
        TreeCase{"while x do x = nil end", "{while x{x = nil}}"},
        TreeCase{"repeat x = 1 until x", "{repeat{x = 1} until x}"},
        TreeCase{"if a then b = 1 elseif c then b = 2 else b = 3 end",
                 "{if a{b = 1} elseif c{b = 2} else{b = 3}}"},
        TreeCase{"x = 1 y = 2", "{x = 1; y = 2}"}, TreeCase{"a, b = 1", "{a,b = 1}"},
        TreeCase{"x = function(a, b) return a end", "{x = function(a,b){return a}}"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

struct ErrorCase {
    const char *source;
    int line;
    int column;
};

class ParseError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseError, StopsAtPosition) {
    const QString source = QString::fromUtf8(GetParam().source);
    try {
        parse(source);
        FAIL() << "parsed: " << GetParam().source;
    } catch (const FormatException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("end of input expected"));
        EXPECT_EQ(e.line(), GetParam().line) << GetParam().source;
        EXPECT_EQ(e.column(), GetParam().column) << GetParam().source;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseError,
    ::testing::Values(
        ErrorCase{" ", 1, 1}, ErrorCase{"return \"x\" ", 1, 11}, ErrorCase{"return \"x\"\t", 1, 11},
        ErrorCase{"return \"x\"\r\n", 1, 11}, ErrorCase{"x = {1} ", 1, 8}, ErrorCase{"x = t.y ", 1, 8},
        ErrorCase{"x = \"a\"\n  -- c", 2, 1}, ErrorCase{"-- see [1]", 1, 8}, ErrorCase{"returned = 1", 1, 10},
        ErrorCase{"x = trueCount", 1, 9}, ErrorCase{"endereco = 1", 1, 1},
        ErrorCase{"if c then return end", 1, 1}, ErrorCase{"if a~=b then end", 1, 1},
        ErrorCase{"x = a < b < c", 1, 11}, ErrorCase{"x = not not y", 1, 13}, ErrorCase{"x = 2^-1", 1, 6},
        ErrorCase{"t.x = 1", 1, 1}, ErrorCase{"t[1] = 2", 1, 1}, ErrorCase{"local x", 1, 1},
        ErrorCase{"f(x)(y)", 1, 1}, ErrorCase{"function f( a ) return a end", 1, 1},
        ErrorCase{"function f(a ) end", 1, 1}, ErrorCase{"x = {-- only\n}", 1, 1},
        ErrorCase{"x = {a = 1, -- x\n-- y\n}", 1, 1}, ErrorCase{"x = a\norder = 1", 2, 7},
        ErrorCase{"x = 1\r\ny = 2\r\n?", 3, 1}, ErrorCase{"s = '\xc3\xa1\xf0\x9f\x98\x80' ?", 1, 10},
        ErrorCase{"f()\nlocal x\n", 2, 1}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

// Comments in every place a script puts them. A comment statement begins exactly where the parser
// stands: after a trimmed piece (a keyword, a number, a name, a call's ")"), after a separator or at the
// start of the text. After a raw end (a parameter list's ")", a constructor's "}", a string literal) the
// blanks of an indented line are skipped by nothing, and the statement cannot be read.
INSTANTIATE_TEST_SUITE_P(
    CommentPlacement, ParseTree,
    ::testing::Values(
        TreeCase{"local function f(a)\n-- c\nreturn a\nend", "{local function f(a){--' c'; return a}}"},
        TreeCase{"function f(a)-- c\nreturn a end", "{function f(a){--' c'; return a}}"},
        TreeCase{"f = function()--[[ c ]]\nreturn 1 end", "{f = function(){--[[' c ']]; return 1}}"},
        TreeCase{"function f()\n  local x = 1\n  -- c\n  return x\nend",
                 "{function f(){local x = 1; --' c'; return x}}"},
        TreeCase{"local k = {}\n-- c\nreturn k", "{local k = Table{}; --' c'; return k}"},
        TreeCase{"x = {1}-- c", "{x = Table{1}; --' c'}"},
        TreeCase{"x = {\n  -- c\n  1}", "{x = Table{1 #c}}"},
        TreeCase{"x = {1, --[[ c ]] 2}", "{x = Table{1; ' c ' #; 2}}"},
        TreeCase{"if c then -- c\n  f()\nend", "{if c{--' c'; Call f()}}"},
        TreeCase{"if c then\n  f() -- c\nend", "{if c{Call f(); --' c'}}"},
        TreeCase{"if c then f() else\n  -- c\n  g()\nend", "{if c{Call f()} else{--' c'; Call g()}}"},
        TreeCase{"while c do --[[ c ]] f() end", "{while c{--[[' c ']]; Call f()}}"},
        TreeCase{"for i = 1, 2 do\n  -- c\nend", "{for i=1,2{--' c'}}"},
        TreeCase{"repeat -- c\n  f()\nuntil c", "{repeat{--' c'; Call f()} until c}"},
        TreeCase{"x = 1\n-- c\ny = 2", "{x = 1; --' c'; y = 2}"},
        TreeCase{"x = 1\n  --[[ a\n b ]]\ny = 2", "{x = 1; --[[' a\n b ']]; y = 2}"},
        TreeCase{"return 1 --[[ c ]]", "{return 1; --[[' c ']]}"},
        TreeCase{"x = 'a'-- c\n", "{x = 'a'; --' c'}"}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

INSTANTIATE_TEST_SUITE_P(
    CommentPlacement, ParseError,
    ::testing::Values(
        ErrorCase{"local function f(a)\n  -- c\n  return a\nend", 1, 1},
        ErrorCase{"function f(a) -- c\nreturn a end", 1, 1},
        ErrorCase{"function f()\n  local k = {}\n  -- c\n  return k\nend", 1, 1},
        ErrorCase{"local k = {}\n  -- c\nreturn k", 2, 1}, ErrorCase{"x = {1} -- c", 1, 8},
        ErrorCase{"x = 'a' --[[ c ]]", 1, 8}, ErrorCase{"--[==[ c ]==]", 1, 3},
        ErrorCase{"x = 1 +\n  -- c\n  2", 1, 7}, ErrorCase{"x = f(1, -- c\n2)", 1, 6}),
    [](const auto &info) { return vyn::test::caseName(info.index, info.param.source); });

TEST(ParseFailure, DecimalEscapeAbove255IsAFormatException) {
    try {
        parse(QStringLiteral("x = \"\\300\""));
        FAIL();
    } catch (const FormatException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Decimal escape sequence out of range: 300"));
    }
}

TEST(ParseFailure, EscapesAreCodeUnits) {
    const Block b = parse(QStringLiteral("x = '\\233\\0'"));
    const auto &a = static_cast<const Assign &>(*b.statements().front());
    EXPECT_EQ(static_cast<const LuaString &>(*a.values().front()).text(), QString(QChar(0xE9)) + QChar(0));
}

// ---- Tree equality and hashing

TEST(TreeEquality, SameTextGivesEqualTreesWithEqualHashes) {
    const char *texts[] = {
        "x = {1, a = 'b', [3] = {c = 4}} if x then y = 1 elseif z then y = 2 else y = 3 end",
        "repeat x = x + 1 until x > 3 for k, v in pairs(t) do print(k) end",
        "local function f(a, ...) return a, ... end -- tail",
    };
    for (const char *t : texts) {
        const Block a = parse(QString::fromUtf8(t));
        const Block b = parse(QString::fromUtf8(t));
        EXPECT_TRUE(a == b) << t;
        EXPECT_EQ(a.hash(), b.hash()) << t;
    }
    EXPECT_FALSE(parse(QStringLiteral("x = 1")) == parse(QStringLiteral("x = 2")));
    EXPECT_FALSE(parse(QStringLiteral("local x = 1")) == parse(QStringLiteral("x = 1")));
}

TEST(TreeEquality, IntegerAndRealLiteralsOfOneValueAreEqual) {
    const Number one(std::int64_t(1));
    const Number oneReal(1.0);
    EXPECT_TRUE(one == oneReal);
    EXPECT_EQ(one.hash(), oneReal.hash());
    EXPECT_FALSE(Number(std::int64_t(1)) == Number(1.5));
}

TEST(TreeEquality, InlineCommentTakesNoPartButTableCommentDoes) {
    const Block withComment = parse(QStringLiteral("x = 1; -- note"));
    const Block plain = parse(QStringLiteral("x = 1"));
    ASSERT_TRUE(withComment.statements().front()->comment().has_value());
    EXPECT_TRUE(withComment == plain);
    EXPECT_EQ(withComment.hash(), plain.hash());

    Table a({Field(std::nullopt, std::make_shared<Number>(std::int64_t(1)))});
    Table b({Field(std::nullopt, std::make_shared<Number>(std::int64_t(1)))});
    EXPECT_TRUE(a == b);
    b.setComment(QStringLiteral("other"));
    EXPECT_FALSE(a == b);
}

TEST(TreeEquality, CommentStatementsCountInTheirBlock) {
    const Block b = parse(QStringLiteral("x = 1\n-- c\n"));
    EXPECT_EQ(b.statements().size(), 2u);
    EXPECT_FALSE(b == parse(QStringLiteral("x = 1\n")));
    EXPECT_FALSE(parse(QStringLiteral("-- a")) == parse(QStringLiteral("-- b")));
}

TEST(TreeText, FixedTextForms) {
    EXPECT_EQ(
        InlineFunction({QStringLiteral("a"), QStringLiteral("b")}, std::make_shared<Block>()).toString(),
        QStringLiteral("function(a, b) ... end"));
    EXPECT_EQ(InlineFunction({}, std::make_shared<Block>()).toString(), QStringLiteral("function() ... end"));
    EXPECT_EQ(VariadicArgs::instance()->toString(), QStringLiteral("..."));
    EXPECT_EQ(SingleLineComment(QStringLiteral(" x")).toString(), QStringLiteral("-- x"));
    EXPECT_EQ(MultiLineComment(QStringLiteral("y")).toString(), QStringLiteral("--[[y]]"));
    const Block b = parse(QStringLiteral("g = (function(a) return a end)(...)"));
    const auto &assign = static_cast<const Assign &>(*b.statements().front());
    EXPECT_EQ(assign.values().front()->toString(), QStringLiteral("function(a) ... end(...)"));
}

TEST(TreeNodes, FieldRefusesBothNameAndIndex) {
    try {
        Field f(std::nullopt, Nil::instance(), QStringLiteral("a"),
                std::make_shared<Number>(std::int64_t(1)));
        FAIL();
    } catch (const ArgumentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Only one of `name` or `index` must be set."));
    }
}

TEST(TreeNodes, CallsAreExpressionsAndFixedHashes) {
    const Block b = parse(QStringLiteral("f(x) break"));
    EXPECT_TRUE(b.statements()[0]->isExpression());
    EXPECT_FALSE(b.statements()[1]->isExpression());
    EXPECT_EQ(VariadicArgs::instance()->hash(), 42u);
    const VarRef x(QStringLiteral("x"));
    EXPECT_EQ(Negative(std::make_shared<VarRef>(QStringLiteral("x"))).hash(), x.hash() + 1);
    EXPECT_EQ(Length(std::make_shared<VarRef>(QStringLiteral("x"))).hash(), x.hash() + 2);
    EXPECT_EQ(Not(std::make_shared<VarRef>(QStringLiteral("x"))).hash(), x.hash() + 3);
}

// ---- Nesting limits

QString repeated(const char *open, int n, const char *middle, const char *close) {
    QString s;
    for (int i = 0; i < n; ++i) {
        s += QString::fromUtf8(open);
    }
    s += QString::fromUtf8(middle);
    for (int i = 0; i < n; ++i) {
        s += QString::fromUtf8(close);
    }
    return s;
}

TEST(NestingLimit, ModerateNestingParses) {
    EXPECT_NO_THROW(parse(QStringLiteral("x = ") + repeated("(", 150, "1", ")")));
    EXPECT_NO_THROW(parse(repeated("if x then ", 60, "y = 1", " end")));
    EXPECT_NO_THROW(parse(QStringLiteral("x = ") + repeated("{", 100, "1", "}")));
}

TEST(NestingLimit, DeepNestingIsAnOrdinarySyntaxError) {
    EXPECT_THROW(parse(QStringLiteral("x = ") + repeated("(", 5000, "1", ")")), FormatException);
    EXPECT_THROW(parse(repeated("if x then ", 3000, "y = 1", " end")), FormatException);
    EXPECT_THROW(parse(QStringLiteral("x = ") + repeated("{", 5000, "1", "}")), FormatException);
    EXPECT_THROW(parse(QStringLiteral("x = ") + repeated("f(", 5000, "1", ")")), FormatException);
}

TEST(NestingLimit, LongOperatorChainsAreBounded) {
    QString sum = QStringLiteral("x = 1");
    QString cat = QStringLiteral("x = 'a'");
    for (int i = 0; i < 20000; ++i) {
        sum += QStringLiteral(" + 1");
        cat += QStringLiteral(" .. 'a'");
    }
    EXPECT_THROW(parse(sum), FormatException);
    EXPECT_THROW(parse(cat), FormatException);
    QString shortSum = QStringLiteral("x = 1");
    for (int i = 0; i < 300; ++i) {
        shortSum += QStringLiteral(" + 1");
    }
    EXPECT_NO_THROW(parse(shortSum));
}

TEST(NestingLimit, NestedBlocksParseInLinearTime) {
    // Each level offers a statement that could be read twice (with and without an inline comment).
    const QString text = repeated("while x do f(1) ", 120, "y = 1", " end");
    EXPECT_NO_THROW(parse(text));
}

// The outcome of parsing the text, or "unfinished" when parsing has not ended within the bound. The bound is
// generous: a parse linear in the text takes a few milliseconds here, and one exponential in the nesting
// takes minutes. An unfinished parse is left running on its own thread.
std::string parseWithin(const QString &text, std::chrono::seconds bound) {
    auto outcome = std::make_shared<std::promise<std::string>>();
    std::future<std::string> done = outcome->get_future();
    std::thread([text, outcome] {
        try {
            parse(text);
            outcome->set_value("parsed");
        } catch (const FormatException &e) {
            outcome->set_value(e.message().toStdString());
        }
    }).detach();
    if (done.wait_for(bound) != std::future_status::ready) {
        return "unfinished";
    }
    return done.get();
}

class NestedFunctions : public ::testing::TestWithParam<int> {};

// "return return" at every level: each anonymous function fails to close and is then read again as a call
// of a variable named "function".
TEST_P(NestedFunctions, InvalidNestingIsASyntaxErrorInBoundedTime) {
    const QString text = repeated("return function() return ", GetParam(), "1", " end");
    EXPECT_EQ(parseWithin(text, std::chrono::seconds(20)), "end of input expected");
}

TEST_P(NestedFunctions, ValidNestingParsesInBoundedTime) {
    const int depth = std::min(GetParam(), 90); // within the nesting bound
    const QString text = repeated("return function() ", depth, "return 1", " end");
    EXPECT_EQ(parseWithin(text, std::chrono::seconds(20)), "parsed");
}

INSTANTIATE_TEST_SUITE_P(Depths, NestedFunctions, ::testing::Values(30, 40, 60, 150, 1000),
    [](const auto &info) { return std::to_string(info.param); });

TEST(NestedFunctions, FallbackReadingIsKept) {
    // An anonymous function that does not close is read as a call of the variable "function", as ordered
    // choice reads it; remembering outcomes changes no tree.
    EXPECT_EQ(dump(parse(QStringLiteral("function() x = 1"))).toStdString(), "{Call function(); x = 1}");
    EXPECT_EQ(dump(parse(QStringLiteral("return return function() f()"))).toStdString(),
              "{return return; Call function(); Call f()}");
    EXPECT_THROW(parse(repeated("return function() return ", 8, "1", " end")), FormatException);
}

} // namespace
