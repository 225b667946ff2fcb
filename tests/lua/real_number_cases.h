#pragma once

// Reals at and beyond the ends of a double's range, as texts, with the double each one reads as: the
// nearest double; beyond the largest, Infinity or -Infinity; where zero is nearer than the smallest
// subnormal, zero with the text's sign. The script engine's tests and the Windows test program both run the
// table, through tonumber and, where the text is a number literal, as a literal in a script, so that every
// standard library the program is built with is held to the same values. Plain C++ with Qt: no test
// framework.

#include "lua/lua_engine.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace vyn::lua::test {

struct RealNumberCase {
    const char *name; // what the text stands for
    std::string text; // what tonumber reads, blanks included
    double value;     // the double it reads as
};

// Half the smallest subnormal, 2 to the power -1075, in full: "0.", 323 zeros and these 752 digits.
inline std::string halfTheSmallestSubnormal() {
    return "0." + std::string(323, '0') +
           "247032822920623272088284396434110686182529901307162382212792841250337753635104375932649918"
           "180817996189898282347722858865463328355177969898199387398005390939063150356595155702263922"
           "908583924491051844359318028499365361525003193704576782492193656236698636584807570015857692"
           "699037063119282795585513329278343384093519780155312465972635795746227664652728272200563740"
           "064854999770965994704540208281662262378573934507363390079677619305775067401763246736009689"
           "513405355374585166611342237666786041621596804619144672918403005300575308490487653917113865"
           "916462395249126236538818796362393732804238910186723484976682350898633885879256283027559956"
           "575244555072551893136908362547791869486679949683240497058210285131854513962138377228261454"
           "37693412532098591327667236328125";
}

// Halfway from the largest double to 2 to the power 1024, in full (309 digits).
inline std::string halfwayPastTheLargest() {
    return "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017"
           "977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273"
           "854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704"
           "342711559699508093042880177904174497792";
}

inline std::vector<RealNumberCase> realNumberCases() {
    const double infinity = std::numeric_limits<double>::infinity();
    const double largest = std::numeric_limits<double>::max();
    const double smallestNormal = std::numeric_limits<double>::min();
    const double smallest = std::numeric_limits<double>::denorm_min();
    const std::string digits400 = "1" + std::string(399, '0');
    std::string belowHalfwayPastTheLargest = halfwayPastTheLargest();
    belowHalfwayPastTheLargest.back() = '1';
    return {
        // Beyond the largest double
        {"beyond the largest", "1e999", infinity},
        {"minus beyond the largest", "-1e999", -infinity},
        {"plus beyond the largest", "+1e999", infinity},
        {"just past the largest", "1.7976931348623159e308", infinity},
        {"minus just past the largest", "-1.7976931348623159e308", -infinity},
        {"halfway past the largest rounds to even", halfwayPastTheLargest(), infinity},
        {"an exponent beyond any integer", "1e99999999999999999999", infinity},
        {"400 digits", digits400, infinity},
        {"minus 400 digits", "-" + digits400, -infinity},
        {"400 nines and a fraction", std::string(400, '9') + ".5", infinity},
        {"a fraction with a large exponent", "0.001e312", infinity},
        {"400 digits with a negative exponent", digits400 + "0e-90", infinity},
        // The ends of the range
        {"the largest", "1.7976931348623157e308", largest},
        {"minus the largest", "-1.7976931348623157e308", -largest},
        {"rounded down to the largest", "1.7976931348623158e308", largest},
        {"just below halfway past the largest", belowHalfwayPastTheLargest, largest},
        {"a fraction that stays in range", "0.0001e312", 1e308},
        {"the smallest normal", "2.2250738585072014e-308", smallestNormal},
        {"the smallest subnormal", "4.9406564584124654e-324", smallest},
        {"the smallest subnormal in shortest form", "5e-324", smallest},
        {"minus the smallest subnormal", "-5e-324", -smallest},
        {"rounded up to the smallest subnormal", "3e-324", smallest},
        {"twice the smallest subnormal", "10000e-327", 2 * smallest},
        {"just above half the smallest subnormal", "2.4703282292062328e-324", smallest},
        {"just above half the smallest subnormal in full", halfTheSmallestSubnormal() + "1", smallest},
        // Read as zero, with the sign of the text
        {"half the smallest subnormal rounds to even", halfTheSmallestSubnormal(), 0.0},
        {"just below half the smallest subnormal", "2.4703282292062327e-324", 0.0},
        {"minus just below half the smallest subnormal", "-2.4703282292062327e-324", -0.0},
        {"below the smallest", "1e-400", 0.0},
        {"minus below the smallest", "-1e-400", -0.0},
        {"plus below the smallest", "+1e-400", 0.0},
        {"an exponent below any integer", "1e-99999999999999999999", 0.0},
        {"minus an exponent below any integer", "-1e-99999999999999999999", -0.0},
        {"400 zeros after the point", "0." + std::string(400, '0') + "1", 0.0},
        {"whole digits with a small exponent", "1000e-327", 0.0},
        {"zero with an exponent beyond any integer", "0e99999999999999999999", 0.0},
        {"minus zero with a small exponent", "-0.0e-999", -0.0},
        // Blanks around
        {"blanks around beyond the largest", " 1e999 ", infinity},
        {"a tab and a line end around minus below the smallest", "\t-1e-400\r\n", -0.0},
        {"no break and ideographic spaces around 400 digits", "\u00a0" + digits400 + "\u3000", infinity},
        {"a vertical tab and a form feed before the smallest subnormal", "\v\f5e-324 ", smallest},
        {"a line end around half the smallest subnormal", "\n" + halfTheSmallestSubnormal() + "\n", 0.0},
    };
}

// The case's text as the script reads it.
inline QString scriptTextOf(const RealNumberCase &c) {
    return QString::fromStdString(c.text);
}

// Whether the text, blanks aside, is also a number literal: digits, optionally a point and more digits.
inline bool isNumberLiteral(const RealNumberCase &c) {
    const QString s = trimScriptWhitespace(scriptTextOf(c));
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    const auto digitsOnly = [](QStringView part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar u) {
            return u >= QLatin1Char('0') && u <= QLatin1Char('9');
        });
    };
    return point < 0 ? digitsOnly(s)
                     : digitsOnly(QStringView(s).left(point)) && digitsOnly(QStringView(s).mid(point + 1));
}

// The cases whose text is also a number literal.
inline std::vector<RealNumberCase> numberLiteralCases() {
    std::vector<RealNumberCase> literals;
    for (const RealNumberCase &c : realNumberCases()) {
        if (isNumberLiteral(c)) {
            literals.push_back(c);
        }
    }
    return literals;
}

// The plain text of the value a chunk ends with, the case's text being the global "text".
inline QString valueOf(const QString &source, const RealNumberCase &c) {
    return runOnScriptThread([&] {
        QHash<QString, Value> globals;
        globals.insert(QStringLiteral("text"), Value(scriptTextOf(c)));
        LuaEnv env = LuaEnv::withStdlib(globals);
        return plainText(evaluate(parse(source), env));
    });
}

// What tonumber gives for the text, as plain text ("Infinity", "-0.0", "5e-324").
inline QString tonumberOf(const RealNumberCase &c) {
    return valueOf(QStringLiteral("return tonumber(text)"), c);
}

// What the text gives as a number literal, blanks around it kept, as plain text.
inline QString literalOf(const RealNumberCase &c) {
    return valueOf(QStringLiteral("return ") + scriptTextOf(c), c);
}

// The plain text the case must give.
inline QString expectedOf(const RealNumberCase &c) {
    return realText(c.value);
}

} // namespace vyn::lua::test
