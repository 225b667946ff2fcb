#pragma once

// A compact text of a syntax tree, so parse tests can state the expected tree in one line.

#include "lua/lua_ast.h"

#include <QString>

namespace vyn::lua::test {

QString dump(const Ast &node);

} // namespace vyn::lua::test
