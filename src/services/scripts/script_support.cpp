#include "services/scripts/script_support.h"

#include "domain/errors.h"
#include "lua/lua_ast.h"
#include "lua/lua_env.h"

#include <QFile>

namespace vyn {

QCoro::Task<QString> readBundledAsset(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(QStringLiteral("Não foi possível ler o recurso ") + path + QStringLiteral("."));
    co_return QString::fromUtf8(file.readAll());
}

QStringList runScriptForAnswer(const lua::Block &chunk, const QHash<QString, lua::Value> &facts,
                               const QString &notTextMessage, const QString &wrongFieldsMessage) {
    lua::LuaEnv env = lua::LuaEnv::withStdlib(facts);
    const lua::Value answer = lua::evaluate(chunk, env);
    if (!answer.isString())
        throw FormatError(notTextMessage);
    QStringList fields = answer.asString().split(u'|', Qt::KeepEmptyParts);
    if (fields.size() != 4)
        throw FormatError(wrongFieldsMessage);
    return fields;
}

} // namespace vyn
