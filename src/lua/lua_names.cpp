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

} // namespace

NameId Names::intern(const QString &name) {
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
