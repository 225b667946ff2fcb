// The Lua headers build in a file that takes Qt's keywords (signals, slots, emit), as any file built without
// QT_NO_KEYWORDS does: none of their names is one of those words.

#undef QT_NO_KEYWORDS
#include <QObject>

#include "lua/lua_ast.h"
#include "lua/lua_engine.h"
#include "lua/lua_env.h"
#include "lua/lua_errors.h"
#include "lua/lua_evaluator.h"
#include "lua/lua_names.h"
#include "lua/lua_parser.h"
#include "lua/lua_slots.h"
#include "lua/lua_thread.h"
#include "lua/lua_value.h"

#include <gtest/gtest.h>

namespace vyn::lua {
namespace {

// A table made from another's contents finds every key the first holds, and is a table of its own.
TEST(LuaHeadersWithQtKeywords, TableFromContentsFindsEveryKey) {
    runOnScriptThread([] {
        const Ref<TableInstance> first = TableInstance::make();
        for (int i = 1; i <= 40; ++i) {
            first->set(Value(QStringLiteral("k%1").arg(i)), Value(std::int64_t(i)));
        }
        const Ref<TableInstance> copy = TableInstance::fromContents(first->contents());
        for (int i = 1; i <= 40; ++i) {
            EXPECT_EQ(copy->get(Value(QStringLiteral("k%1").arg(i))).asInteger(), i);
        }
        copy->set(Value(QStringLiteral("k1")), Value(std::int64_t(0)));
        EXPECT_EQ(first->get(Value(QStringLiteral("k1"))).asInteger(), 1);
        return 0;
    });
}

} // namespace
} // namespace vyn::lua
