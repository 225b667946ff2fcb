#pragma once

#include <QString>

#include <cstdint>

namespace vyn::lua {

// Interned names: every variable name is mapped once to a small dense number, so scopes compare numbers.
using NameId = std::int32_t;

class Names {
public:
    // The number of a name, allocating one the first time (thread-safe).
    static NameId intern(const QString &name);
    // The text of an interned name.
    static QString text(NameId id);
    // How many names have been interned so far.
    static NameId count();
    // The number of "...", under which a variadic call binds its extra arguments.
    static NameId varargs();
};

} // namespace vyn::lua
