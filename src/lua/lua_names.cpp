#include "lua/lua_names.h"

#include <QHash>

#include <atomic>
#include <deque>
#include <mutex>

namespace vyn::lua {

namespace {

struct NameTable {
    std::mutex mutex;
    QHash<QString, NameId> ids;
    std::deque<QString> texts;
    std::atomic<NameId> count{0};
};

NameTable &table() {
    static NameTable t;
    return t;
}

// The name's number from the table shared by every thread, given on first sight.
NameId internInTable(const QString &name) {
    auto &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.ids.constFind(name);
    if (it != t.ids.constEnd()) {
        return it.value();
    }
    const NameId id = static_cast<NameId>(t.texts.size());
    t.texts.push_back(name);
    t.ids.insert(name, id);
    t.count.store(id + 1);
    return id;
}

} // namespace

NameId Names::intern(const QString &name) {
    // Numbers never change once given, so each thread keeps those it asked for and takes the lock only for a
    // name new to it: every run asks again for the names of its globals.
    thread_local QHash<QString, NameId> known;
    if (const auto found = known.constFind(name); found != known.cend())
        return found.value();
    const NameId id = internInTable(name);
    known.insert(name, id);
    return id;
}

QString Names::text(NameId id) {
    auto &t = table();
    std::lock_guard lock(t.mutex);
    return id >= 0 && static_cast<std::size_t>(id) < t.texts.size() ? t.texts[static_cast<std::size_t>(id)]
                                                                    : QString();
}

NameId Names::count() {
    return table().count.load();
}

NameId Names::varargs() {
    static const NameId id = intern(QStringLiteral("..."));
    return id;
}

} // namespace vyn::lua
