/*
 * Builds the standard library of a run: the basic functions, the "string" and "math" tables, and
 * print. Each is a host function that takes Args, returns a Value, and reports bad arguments
 * through fail as an EvaluationException. library() builds these once per thread. withStdlib gives
 * each LuaEnv fresh math and string tables filled from those contents, a copy of the basics, and a
 * print bound to the env's own output buffer. A LuaEnv's destructor drops its globals and builtins
 * and then collects cycles.
 */
#include "lua/lua_env.h"
#include "lua/lua_errors.h"
#include "lua/lua_evaluator.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace vyn::lua {

namespace {

// Texts of one code unit below 256, made once per thread, so that reading a text character by character
// allocates nothing.
Value oneUnitString(QChar c) {
    // Only units below 256 are cached; any other unit gets a new string on every call.
    if (c.unicode() >= 256) {
        return Value(QString(c));
    }
    // Each thread builds its own table on its first call.
    thread_local const std::vector<Value> units = [] {
        std::vector<Value> v;
        v.reserve(256);
        for (char16_t u = 0; u < 256; ++u) {
            v.emplace_back(QString(QChar(u)));
        }
        return v;
    }();
    return units[c.unicode()];
}

// [[noreturn]] lets a host lambda end in fail() without a return statement, as math.random does.
[[noreturn]] void fail(const QString &message) {
    throw EvaluationException(message);
}

// tonumber of a text.
Value readNumber(const QString &text) {
    // Forms are tried in order: decimal integer, hex integer, real, then signed NaN or Infinity.
    // Any other text gives nil.
    const QString s = trimScriptWhitespace(text);
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    static const QRegularExpression real(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    static const QRegularExpression special(QStringLiteral("^([+-]?)(NaN|Infinity)$"));
    const QByteArray latin = s.toLatin1();
    // from_chars fails on a decimal integer beyond int64, and the text then falls through to the
    // real form. Example: "9223372036854775808" fails here, misses hex, matches real, and is read
    // as a real by readReal.
    if (decimal.match(s).hasMatch()) {
        // from_chars does not accept a leading '+', so it is skipped; a '-' is parsed as part of
        // the number.
        const char *b = latin.constData() + (latin.startsWith('+') ? 1 : 0);
        std::int64_t v = 0;
        const auto r = std::from_chars(b, latin.constData() + latin.size(), v);
        if (r.ec == std::errc()) {
            return Value(v);
        }
    }
    if (auto m = hex.match(s); m.hasMatch()) {
        const QString digits = m.captured(2);
        // Leading zeros are stripped but one digit is always kept, so "0x000" keeps "0". More than
        // 16 significant digits cannot fit in 64 bits and gives nil.
        qsizetype first = 0;
        while (first < digits.size() - 1 && digits[first] == QLatin1Char('0')) {
            ++first;
        }
        if (digits.size() - first > 16) {
            return Value();
        }
        const std::uint64_t u = digits.mid(first).toULongLong(nullptr, 16);
        // The negation is unsigned and the cast wraps. "-0x1" gives u = 1, v = 2^64 - 1, and the
        // value -1; "0xFFFFFFFFFFFFFFFF" also gives -1.
        const std::uint64_t v = m.captured(1) == QLatin1String("-") ? 0 - u : u;
        return Value(static_cast<std::int64_t>(v));
    }
    if (real.match(s).hasMatch()) {
        // readReal is given the text without a leading '+'.
        const qsizetype sign = latin.startsWith('+') ? 1 : 0;
        return Value(readReal(std::string_view(latin.constData() + sign, latin.size() - sign)));
    }
    if (auto m = special.match(s); m.hasMatch()) {
        // The sign is ignored for NaN, so "-NaN" is still NaN.
        if (m.captured(2) == QLatin1String("NaN")) {
            return Value(std::numeric_limits<double>::quiet_NaN());
        }
        const double inf = std::numeric_limits<double>::infinity();
        return Value(m.captured(1) == QLatin1String("-") ? -inf : inf);
    }
    return Value();
}

Value host(const QString &name, std::function<Value(Args)> fn) {
    return Value::hostFunction(name, std::move(fn));
}

// ---- Basic functions

// print, writing to the run's own buffer.
Value printFunction(const std::shared_ptr<LuaOutputBuffer> &output) {
    // print holds only a weak pointer, so it never keeps the buffer alive. After the buffer is
    // gone, print drops its text and still returns nil. Arguments are turned to text with
    // scriptText and joined by tabs.
    std::weak_ptr<LuaOutputBuffer> weak = output;
    return host(QStringLiteral("print"), [weak](Args a) {
        QStringList parts;
        for (const auto &v : a) {
            parts << scriptText(v);
        }
        if (auto out = weak.lock()) {
            out->writeLine(parts.join(QLatin1Char('\t')));
        }
        return Value();
    });
}

// The basic functions but print, which every run gets its own of.
QHash<QString, Value> basicFunctions() {
    QHash<QString, Value> b;
    b.insert(QStringLiteral("type"), host(QStringLiteral("type"), [](Args a) {
                 return Value(a.empty() ? QStringLiteral("nil") : typeName(a[0]));
             }));
    b.insert(QStringLiteral("tostring"), host(QStringLiteral("tostring"), [](Args a) {
                 return Value(a.empty() ? QStringLiteral("nil") : scriptText(a[0]));
             }));
    // Only the first argument is read. Numbers are returned as they are, strings are parsed by
    // readNumber, and anything else gives nil.
    b.insert(QStringLiteral("tonumber"), host(QStringLiteral("tonumber"), [](Args a) {
                 if (a.empty()) {
                     return Value();
                 }
                 if (a[0].isNumber()) {
                     return a[0];
                 }
                 return a[0].isString() ? readNumber(a[0].asString()) : Value();
             }));
    // Shared by pairs and ipairs. No argument gives nil and a non-table fails; otherwise the
    // result is an iterator over the table in the given mode.
    auto iteratorOf = [](const char *name, LuaIterator::Mode mode) {
        const QString message = QString::fromLatin1(name) + QStringLiteral("() requires a table");
        return host(QString::fromLatin1(name), [mode, message](Args a) {
            if (a.empty()) {
                return Value();
            }
            if (!a[0].isTable()) {
                fail(message);
            }
            return Value(makeRef<LuaIterator>(mode, Ref<TableInstance>(a[0].asTable())));
        });
    };
    b.insert(QStringLiteral("pairs"), iteratorOf("pairs", LuaIterator::Mode::Pairs));
    b.insert(QStringLiteral("ipairs"), iteratorOf("ipairs", LuaIterator::Mode::Ipairs));
    // Walks the table by position. With no key, or a nil key, it returns the first entry;
    // otherwise it returns the entry after the key's position. Example: a two-entry table gives
    // entry 0, then entry 1 for key 0, then endMarker for key 1 because at = 2 reaches the size.
    // An unknown key also gives endMarker.
    b.insert(QStringLiteral("next"), host(QStringLiteral("next"), [](Args a) {
                 if (a.empty()) {
                     return Value();
                 }
                 if (!a[0].isTable()) {
                     fail(QStringLiteral("next() requires a table"));
                 }
                 const TableInstance &t = *a[0].asTable();
                 int at = 0;
                 if (a.size() > 1 && !a[1].isNil()) {
                     const int found = t.indexOf(a[1]);
                     if (found < 0) {
                         return endMarker();
                     }
                     at = found + 1;
                 }
                 if (at >= t.size()) {
                     return endMarker();
                 }
                 return Value::list({t.keyAt(at), t.valueAt(at)});
             }));
    b.insert(QStringLiteral("rawget"), host(QStringLiteral("rawget"), [](Args a) {
                 if (a.size() < 2) {
                     return Value();
                 }
                 if (!a[0].isTable()) {
                     fail(QStringLiteral("rawget() requires a table"));
                 }
                 return a[0].asTable()->get(a[1]);
             }));
    // With fewer than three arguments nothing is set and the first argument, or nil, is returned.
    b.insert(QStringLiteral("rawset"), host(QStringLiteral("rawset"), [](Args a) {
                 if (a.size() < 3) {
                     return a.empty() ? Value() : a[0];
                 }
                 if (!a[0].isTable()) {
                     fail(QStringLiteral("rawset() requires a table"));
                 }
                 a[0].asTable()->set(a[1], a[2]);
                 return a[0];
             }));
    b.insert(QStringLiteral("getmetatable"), host(QStringLiteral("getmetatable"), [](Args a) {
                 if (a.empty() || !a[0].isTable() || !a[0].asTable()->metatable()) {
                     return Value();
                 }
                 return Value(a[0].asTable()->metatable());
             }));
    // Nil clears the metatable, a table sets it, and anything else fails. The first argument is
    // returned in every case that does not fail.
    b.insert(QStringLiteral("setmetatable"), host(QStringLiteral("setmetatable"), [](Args a) {
                 if (a.size() < 2) {
                     return a.empty() ? Value() : a[0];
                 }
                 if (!a[0].isTable()) {
                     fail(QStringLiteral("setmetatable() requires a table"));
                 }
                 if (a[1].isNil()) {
                     a[0].asTable()->setMetatable(Ref<TableInstance>());
                 } else if (a[1].isTable()) {
                     a[0].asTable()->setMetatable(Ref<TableInstance>(a[1].asTable()));
                 } else {
                     fail(QStringLiteral("metatable must be a table or nil"));
                 }
                 return a[0];
             }));
    return b;
}

// ---- The string table

bool given(Args a, std::size_t i) {
    return a.size() > i;
}

// An optional integer argument: a value that is not an integer counts as not given.
std::optional<std::int64_t> optionalInteger(Args a, std::size_t i) {
    if (a.size() > i && a[i].isInteger()) {
        return a[i].asInteger();
    }
    return std::nullopt;
}

// Only s, d, f, g and q reach here, because format checks the directive first, so the default case
// handles q. %d truncates a real toward zero (-2.7 gives "-2"), and %d, %f and %g give "0" for a
// non-number. %f and %g use plainText, so no precision applies. %q wraps a string in double quotes
// and escapes only the double quotes inside it.
QString formatDirective(QChar d, const Value &v) {
    switch (d.unicode()) {
    case 's':
        return scriptText(v);
    case 'd':
        if (v.isInteger()) {
            return QString::number(v.asInteger());
        }
        if (v.isReal()) {
            return QString::number(realToInteger(std::trunc(v.asReal())));
        }
        return QStringLiteral("0");
    case 'f':
    case 'g':
        return v.isNumber() ? plainText(v) : QStringLiteral("0");
    default: // q
        if (v.isString()) {
            QString s = v.asString();
            s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            return QLatin1Char('"') + s + QLatin1Char('"');
        }
        return scriptText(v);
    }
}

// Where needle first occurs in text from start on, -1 where it does not: QString::indexOf's answer. A search
// through a long text (a word list) skips ahead by the needle's length at a time (Horspool, on the low byte of
// each code unit) instead of hashing every position.
qsizetype plainFind(const QString &text, const QString &needle, qsizetype start) {
    const qsizetype m = needle.size();
    const qsizetype n = text.size();
    // Skip distances are stored as bytes, so needles longer than 255 units use indexOf, as do
    // one-unit needles and searches over fewer than 64 remaining units.
    if (m < 2 || n - start < 64 || m > 255) {
        return text.indexOf(needle, start);
    }
    // Each entry is the distance from a needle unit's last occurrence, excluding the final unit,
    // to the needle's end; the default is m. Later positions overwrite earlier ones, so a bucket
    // shared by units with the same low byte keeps the smallest distance and a shift never passes
    // a match. Example: for "abc", 'a' gives 2, 'b' gives 1, everything else 3.
    std::array<std::uint8_t, 256> skip;
    skip.fill(static_cast<std::uint8_t>(m));
    const char16_t *const p = reinterpret_cast<const char16_t *>(needle.constData());
    for (qsizetype i = 0; i + 1 < m; ++i) {
        skip[p[i] & 0xff] = static_cast<std::uint8_t>(m - 1 - i);
    }
    const char16_t *const t = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t last = p[m - 1];
    for (qsizetype at = start; at + m <= n;) {
        const char16_t c = t[at + m - 1];
        // The window's last unit is checked first; only on a match are the other m - 1 units
        // compared. Every shift is at least 1, so the loop always moves forward.
        if (c == last && std::memcmp(t + at, p, static_cast<std::size_t>(m - 1) * sizeof(char16_t)) == 0) {
            return at;
        }
        at += skip[c & 0xff];
    }
    return -1;
}

Value stringTable() {
    auto t = TableInstance::make();
    auto put = [&t](const char *name, std::function<Value(Args)> fn) {
        const QString n = QString::fromLatin1(name);
        t->set(Value(n), host(QStringLiteral("string.") + n, std::move(fn)));
    };
    // Callers check for an empty argument list first, because this reads a[0] without a bounds
    // check.
    auto needString = [](Args a, const char *message) -> const QString & {
        if (!a[0].isString()) {
            fail(QString::fromLatin1(message));
        }
        return a[0].asString();
    };
    put("len", [needString](Args a) {
        if (a.empty()) {
            return Value(0);
        }
        return Value(static_cast<std::int64_t>(needString(a, "string.len requires a string").size()));
    });
    put("upper", [needString](Args a) {
        if (a.empty()) {
            return Value(QString());
        }
        return Value(needString(a, "string.upper requires a string").toUpper());
    });
    put("lower", [needString](Args a) {
        if (a.empty()) {
            return Value(QString());
        }
        return Value(needString(a, "string.lower requires a string").toLower());
    });
    // Positions are 1-based and inclusive, and negatives count from the end. Both are first
    // clamped to [-n-1, n+1], so i + n cannot overflow for extreme integers. Example: "hello" with
    // 2 and -2 gives from 1 and to 4, which is "ell". A one-unit result comes from the cache.
    put("sub", [needString](Args a) {
        if (a.empty()) {
            return Value(QString());
        }
        const QString &s = needString(a, "string.sub requires a string");
        const std::int64_t n = s.size();
        const std::int64_t i = std::clamp<std::int64_t>(optionalInteger(a, 1).value_or(1), -n - 1, n + 1);
        const std::int64_t j = std::clamp<std::int64_t>(optionalInteger(a, 2).value_or(n), -n - 1, n + 1);
        const std::int64_t from = std::clamp<std::int64_t>(i >= 1 ? i - 1 : i + n, 0, n);
        const std::int64_t to = std::clamp<std::int64_t>(j > 0 ? j : j + n + 1, 0, n);
        if (to < from) {
            return Value(QString());
        }
        if (to - from == 1) {
            return oneUnitString(s.at(from));
        }
        return Value(s.mid(from, to - from));
    });
    // This is a plain search with no patterns. init is 1-based, and anything at or below 1 starts
    // at the beginning. The result is the 1-based first and last position of the match: "hello"
    // with "ll" finds index 2 and returns 3 and 4.
    put("find", [](Args a) {
        if (a.size() < 2) {
            return Value();
        }
        if (!a[0].isString() || !a[1].isString()) {
            fail(QStringLiteral("string.find requires two strings"));
        }
        const QString &s = a[0].asString();
        const QString &p = a[1].asString();
        const std::int64_t n = s.size();
        std::int64_t start = 0;
        if (auto init = optionalInteger(a, 2)) {
            start = std::clamp<std::int64_t>(std::clamp<std::int64_t>(*init, -1, n + 1) - 1, 0, n);
        }
        const qsizetype at = plainFind(s, p, start);
        if (at < 0) {
            return Value();
        }
        return Value::list(
            {Value(static_cast<std::int64_t>(at + 1)), Value(static_cast<std::int64_t>(at + p.size()))});
    });
    put("rep", [](Args a) {
        if (a.size() < 2) {
            return Value(QString());
        }
        if (!a[0].isString() || !a[1].isInteger()) {
            fail(QStringLiteral("string.rep requires a string and number"));
        }
        const QString &s = a[0].asString();
        const std::int64_t n = a[1].asInteger();
        if (n <= 0 || s.isEmpty()) {
            return Value(QString());
        }
        // The limit is divided by the length instead of multiplying n by the length, so the check
        // cannot overflow.
        if (n > kMaxStringLength / s.size()) {
            fail(QStringLiteral("string.rep result is too large"));
        }
        return Value(s.repeated(static_cast<qsizetype>(n)));
    });
    put("reverse", [needString](Args a) {
        if (a.empty()) {
            return Value(QString());
        }
        QString s = needString(a, "string.reverse requires a string");
        // Reverses by UTF-16 code unit.
        std::reverse(s.begin(), s.end());
        return Value(s);
    });
    // Each code from 0 to 255 becomes one unit; no arguments gives an empty string.
    put("char", [](Args a) {
        QString out;
        for (const auto &v : a) {
            if (!v.isInteger() || v.asInteger() < 0 || v.asInteger() > 255) {
                fail(QStringLiteral("string.char requires valid character codes"));
            }
            out += QChar(static_cast<char16_t>(v.asInteger()));
        }
        return Value(out);
    });
    // Reads a single position, 1 by default; a position outside the text gives nil.
    put("byte", [needString](Args a) {
        if (a.empty()) {
            return Value();
        }
        const QString s = needString(a, "string.byte requires a string");
        const std::int64_t i = optionalInteger(a, 1).value_or(1);
        if (i < 1 || i > s.size()) {
            return Value();
        }
        return Value(static_cast<std::int64_t>(s[static_cast<qsizetype>(i - 1)].unicode()));
    });
    put("format", [](Args a) {
        if (a.empty()) {
            return Value(QString());
        }
        if (!a[0].isString()) {
            fail(QStringLiteral("string.format requires a format string"));
        }
        const QString &fmt = a[0].asString();
        QString out;
        std::size_t next = 1;
        for (qsizetype i = 0; i < fmt.size(); ++i) {
            const QChar c = fmt[i];
            // A directive with no argument left is copied as written. Doubled percent signs are
            // collapsed only after the whole output is built, over the output itself.
            if (c == QLatin1Char('%') && i + 1 < fmt.size() && QStringLiteral("sdfgq").contains(fmt[i + 1])) {
                if (next < a.size()) {
                    out += formatDirective(fmt[i + 1], a[next++]);
                } else {
                    out += c;
                    out += fmt[i + 1];
                }
                ++i;
                continue;
            }
            out += c;
        }
        out.replace(QStringLiteral("%%"), QStringLiteral("%"));
        return Value(out);
    });
    Q_UNUSED(given);
    return Value(t);
}

// ---- The math table

Value mathTable() {
    auto t = TableInstance::make();
    auto put = [&t](const char *name, std::function<Value(Args)> fn) {
        const QString n = QString::fromLatin1(name);
        t->set(Value(n), host(QStringLiteral("math.") + n, std::move(fn)));
    };
    // Plain values set on the table, not functions.
    t->set(Value(QStringLiteral("pi")), Value(3.141592653589793));
    t->set(Value(QStringLiteral("huge")), Value(std::numeric_limits<double>::infinity()));
    // A one-number function returning a real, with its value for no argument.
    auto real1 = [&put](const char *name, Value none, double (*f)(double)) {
        const QString message =
            QStringLiteral("math.") + QString::fromLatin1(name) + QStringLiteral(" requires a number");
        put(name, [none, f, message](Args a) {
            if (a.empty()) {
                return none;
            }
            if (!a[0].isNumber()) {
                fail(message);
            }
            return Value(f(a[0].toReal()));
        });
    };
    put("abs", [](Args a) {
        if (a.empty()) {
            return Value(0);
        }
        if (!a[0].isNumber()) {
            fail(QStringLiteral("math.abs requires a number"));
        }
        if (a[0].isInteger()) {
            const std::int64_t x = a[0].asInteger();
            // Negated in unsigned arithmetic, so the most negative integer wraps to itself instead
            // of overflowing. Example: -5 becomes 2^64 - (2^64 - 5) = 5.
            return Value(x < 0 ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(x)) : x);
        }
        return Value(std::fabs(a[0].asReal()));
    });
    // Integers come back unchanged; a real is rounded and then turned into an integer by
    // realToInteger.
    auto rounding = [&put](const char *name, double (*f)(double)) {
        const QString message =
            QStringLiteral("math.") + QString::fromLatin1(name) + QStringLiteral(" requires a number");
        put(name, [f, message](Args a) {
            if (a.empty()) {
                return Value(0);
            }
            if (!a[0].isNumber()) {
                fail(message);
            }
            if (a[0].isInteger()) {
                return a[0];
            }
            return Value(realToInteger(f(a[0].asReal())));
        });
    };
    rounding("ceil", [](double x) { return std::ceil(x); });
    rounding("floor", [](double x) { return std::floor(x); });
    auto extreme = [&put](const char *name, bool greatest) {
        const QString message =
            QStringLiteral("math.") + QString::fromLatin1(name) + QStringLiteral(" requires numbers");
        // The search starts from the opposite infinity and skips NaN arguments, so no arguments,
        // or only NaNs, give -inf for max and inf for min. The comparison is strict, so a tie
        // keeps the earlier value.
        put(name, [greatest, message](Args a) {
            const double inf = std::numeric_limits<double>::infinity();
            Value best(greatest ? -inf : inf);
            for (const auto &v : a) {
                if (!v.isNumber()) {
                    fail(message);
                }
                if (v.isReal() && std::isnan(v.asReal())) {
                    continue;
                }
                const int c = compareNumbers(v, best);
                if (greatest ? c > 0 : c < 0) {
                    best = v;
                }
            }
            return best;
        });
    };
    extreme("max", true);
    extreme("min", false);
    put("pow", [](Args a) {
        if (a.size() < 2) {
            return Value(1);
        }
        if (!a[0].isNumber() || !a[1].isNumber()) {
            fail(QStringLiteral("math.pow requires two numbers"));
        }
        return luaPower(a[0], a[1]);
    });
    real1("sqrt", Value(0), [](double x) { return std::sqrt(x); });
    // A numeric base divides natural logs, so log(8, 2) is ln 8 / ln 2, about 3; a base that is
    // not a number is ignored.
    put("log", [](Args a) {
        if (a.empty()) {
            return Value(std::numeric_limits<double>::quiet_NaN());
        }
        if (!a[0].isNumber()) {
            fail(QStringLiteral("math.log requires a number"));
        }
        if (a.size() > 1 && a[1].isNumber()) {
            return Value(std::log(a[0].toReal()) / std::log(a[1].toReal()));
        }
        return Value(std::log(a[0].toReal()));
    });
    real1("exp", Value(1), [](double x) { return std::exp(x); });
    real1("sin", Value(0), [](double x) { return std::sin(x); });
    real1("cos", Value(1), [](double x) { return std::cos(x); });
    real1("tan", Value(0), [](double x) { return std::tan(x); });
    real1("asin", Value(0), [](double x) { return std::asin(x); });
    real1("acos", Value(1.5707963267948966), [](double x) { return std::acos(x); });
    real1("atan", Value(0), [](double x) { return std::atan(x); });
    put("atan2", [](Args a) {
        if (a.size() < 2) {
            return Value(0);
        }
        if (!a[0].isNumber() || !a[1].isNumber()) {
            fail(QStringLiteral("math.atan2 requires two numbers"));
        }
        return Value(std::atan2(a[0].toReal(), a[1].toReal()));
    });
    put("fmod", [](Args a) {
        if (a.size() < 2) {
            return Value(0);
        }
        if (!a[0].isNumber() || !a[1].isNumber()) {
            fail(QStringLiteral("math.fmod requires two numbers"));
        }
        return luaModulo(a[0], a[1]);
    });
    // Returns the whole part and the fraction, both with the sign of the argument: -2.5 gives -2
    // and -0.5. An integer gives itself and 0.
    put("modf", [](Args a) {
        if (a.empty()) {
            return Value::list({Value(0), Value(0)});
        }
        if (!a[0].isNumber()) {
            fail(QStringLiteral("math.modf requires a number"));
        }
        if (a[0].isInteger()) {
            return Value::list({a[0], Value(0)});
        }
        const double x = a[0].asReal();
        const std::int64_t whole = realToInteger(std::trunc(x));
        return Value::list({Value(whole), Value(x - static_cast<double>(whole))});
    });
    // No arguments gives a real in [0, 1). One positive integer m gives 1..m. Two integers m <= n
    // give m..n. At most 2^32 distinct results are allowed, and any other argument list fails.
    put("random", [](Args a) {
        auto *gen = QRandomGenerator::global();
        constexpr std::uint64_t kMaxResults = std::uint64_t(1) << 32;
        auto draw = [gen](std::uint64_t count) {
            std::uniform_int_distribution<std::uint64_t> d(0, count - 1);
            return d(*gen);
        };
        if (a.empty()) {
            return Value(gen->generateDouble());
        }
        if (a.size() == 1 && a[0].isInteger() && a[0].asInteger() > 0) {
            const auto m = static_cast<std::uint64_t>(a[0].asInteger());
            if (m > kMaxResults) {
                throw ArithmeticError(QStringLiteral("math.random range is too large"));
            }
            return Value(static_cast<std::int64_t>(1 + draw(m)));
        }
        if (a.size() >= 2 && a[0].isInteger() && a[1].isInteger() && a[0].asInteger() <= a[1].asInteger()) {
            // n - m in unsigned arithmetic never overflows.
            const std::uint64_t span =
                static_cast<std::uint64_t>(a[1].asInteger()) - static_cast<std::uint64_t>(a[0].asInteger());
            if (span >= kMaxResults) {
                throw ArithmeticError(QStringLiteral("math.random range is too large"));
            }
            // The low end is added in unsigned arithmetic and then cast back. Example: (-1, 1)
            // gives span 2, draw(3) in 0..2, and results -1..1.
            return Value(
                static_cast<std::int64_t>(static_cast<std::uint64_t>(a[0].asInteger()) + draw(span + 1)));
        }
        fail(QStringLiteral("math.random requires valid integer arguments"));
    });
    // Does nothing and returns nil; the global generator is never reseeded.
    put("randomseed", [](Args) { return Value(); });
    return Value(t);
}

// The library's functions and constants, made once per thread and shared by the thread's runs (they hold no
// state of a run). Each run still gets "math" and "string" tables of its own, which its script may change, and
// a print of its own.
struct Library {
    // Copied into each env's builtins, which then gains its own print.
    QHash<QString, Value> basics;
    // Copied into a new table for each env, so one run's changes stay in that run.
    TableInstance::Contents math;
    TableInstance::Contents string;
};

const Library &library() {
    thread_local const Library made = [] {
        // Releasing a value goes through a queue of this thread; made before the library, it is destroyed
        // after it when the thread ends.
        { const Value first = host(QString(), [](Args) { return Value(); }); }
        // The math and string tables built here serve only as sources for their contents.
        return Library{basicFunctions(), mathTable().asTable()->contents(), stringTable().asTable()->contents()};
    }();
    return made;
}

} // namespace

LuaEnv::LuaEnv(QHash<QString, Value> globals, QHash<QString, Value> builtins,
               std::shared_ptr<LuaOutputBuffer> output)
    : globals(std::move(globals))
    , builtins(std::move(builtins))
    , output(std::move(output)) {}

LuaEnv::~LuaEnv() {
    // Both maps are cleared before the collection, so it does not see the env's own references.
    // The collection runs only when the env held at least one global or builtin.
    const bool owned = !globals.isEmpty() || !builtins.isEmpty();
    globals.clear();
    builtins.clear();
    if (owned) {
        collectCycles();
    }
}

// Copies the map and forwards to the overload that takes it by move.
LuaEnv LuaEnv::withStdlib(const QHash<QString, Value> &globals) {
    return withStdlib(QHash<QString, Value>(globals));
}

LuaEnv LuaEnv::withStdlib(QHash<QString, Value> &&globals) {
    const Library &made = library();
    auto output = std::make_shared<LuaOutputBuffer>();
    QHash<QString, Value> all = std::move(globals);
    // Inserted after the caller's globals, so a caller global named "math" or "string" is
    // replaced.
    all.insert(QStringLiteral("math"), Value(TableInstance::fromContents(made.math)));
    all.insert(QStringLiteral("string"), Value(TableInstance::fromContents(made.string)));
    QHash<QString, Value> builtins = made.basics;
    builtins.insert(QStringLiteral("print"), printFunction(output));
    // The env and its print share the same new buffer; print holds only a weak pointer to it.
    return LuaEnv(std::move(all), std::move(builtins), output);
}

} // namespace vyn::lua
