#pragma once

// Resolution of local names to scope slots.
//
// Every scope the evaluator makes stands for one place of the tree: the call of a function (its parameters,
// the extra arguments of a variadic function and the locals of its body), the variables of a numeric or
// generic for, or a block that declares locals. resolveSlots numbers the names each such scope can bind and
// writes, at every use of a name, which slots of the enclosing scopes can hold it, innermost first. A slot
// is empty until its declaration runs, so a use falls through to the next slot, and past the last one to the
// globals, exactly where a walk over the bound names would have found it.

#include "lua/lua_ast.h"

namespace vyn::lua {

// Resolves the names of the chunk (parse does it for the trees it makes; evaluate for any other tree). A
// node must appear once in the tree.
void resolveSlots(const Block &chunk);

} // namespace vyn::lua
