#include "services/scripts/script_support.h"

#include "domain/errors.h"
#include "lua/lua_ast.h"
#include "lua/lua_env.h"
#include "lua/lua_thread.h"

#include <QFile>

#include <optional>

namespace vyn {

QCoro::Task<QString> readBundledAsset(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(QStringLiteral("Não foi possível ler o recurso ") + path + QStringLiteral("."));
    co_return QString::fromUtf8(file.readAll());
}

QStringList runScriptForAnswer(const lua::Block &chunk, const QHash<QString, lua::Value> &facts,
                               const QString &notTextMessage, const QString &wrongFieldsMessage) {
    return runScriptForAnswer(
        chunk, [&facts] { return facts; }, notTextMessage, wrongFieldsMessage);
}

QStringList runScriptForAnswer(const lua::Block &chunk, const ScriptFactsMaker &makeFacts,
                               const QString &notTextMessage, const QString &wrongFieldsMessage) {
    // The run's values stay inside the job, which makes its own environment: it may run in place, or again on
    // a script thread. Only the answer's text comes back.
    const std::optional<QString> answer = lua::runScript([&]() -> std::optional<QString> {
        lua::LuaEnv env = lua::LuaEnv::withStdlib(makeFacts());
        const lua::Value value = lua::evaluate(chunk, env);
        return value.isString() ? std::optional<QString>(value.asString()) : std::nullopt;
    });
    if (!answer)
        throw FormatError(notTextMessage);
    QStringList fields = answer->split(u'|', Qt::KeepEmptyParts);
    if (fields.size() != 4)
        throw FormatError(wrongFieldsMessage);
    return fields;
}

} // namespace vyn
