#pragma once

// Readable names for the cases of parameterised tests, so that a failing case reads "typed_5dot500" or
// "3_return_1_2" rather than the bytes of its parameter. GoogleTest takes letters, digits and "_" only.

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace vyn::test {

// A name made of `text`: letters and digits kept, "-" spelled "minus", "." "dot" and "," "comma", any other
// run of signs one "_"; `empty` when nothing is left.
inline std::string caseName(std::string_view text, std::string_view empty = "empty") {
    std::string name;
    const auto separate = [&name] {
        if (!name.empty() && name.back() != '_')
            name += '_';
    };
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
            name += c;
        else if (c == '-')
            name += "minus";
        else if (c == '.')
            name += "dot";
        else if (c == ',')
            name += "comma";
        else
            separate();
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? std::string(empty) : name;
}

// A name for a case told apart by a long or repeated text: its place in the table, then the first words of
// the text, letters and digits kept and every run of anything else one "_" ("3_return_1_2").
inline std::string caseName(std::size_t index, std::string_view text, std::size_t length = 32) {
    std::string name = std::to_string(index) + '_';
    for (const char c : text) {
        if (name.size() >= length)
            break;
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
            name += c;
        else if (name.back() != '_')
            name += '_';
    }
    while (name.back() == '_')
        name.pop_back();
    return name;
}

} // namespace vyn::test
