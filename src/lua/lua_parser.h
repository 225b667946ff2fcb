#pragma once

#include "lua/lua_ast.h"

#include <QString>

namespace vyn::lua {

// Deepest nesting of blocks and expressions the parser follows; deeper text is a syntax error.
inline constexpr int kMaxSyntaxDepth = 200;
// Highest syntax tree the parser builds (long operator chains count too); higher is a syntax error.
inline constexpr int kMaxTreeHeight = 1000;

// Parses the whole text of a script into the root Block of its syntax tree. Throws FormatException
// "end of input expected" with the line and column where reading stopped, or "Decimal escape sequence out
// of range: N" for a decimal escape above 255.
Block parse(const QString &source);

} // namespace vyn::lua
