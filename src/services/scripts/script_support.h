#pragma once

#include "lua/lua_value.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace vyn {

namespace lua {
class Block;
}

// Reads one script asset's text; the default reads the application's resources.
using ScriptAssetLoader = std::function<QCoro::Task<QString>(QString path)>;

// The text of a resource such as ":/assets/lua/system_analyzer.lua", read as UTF-8.
QCoro::Task<QString> readBundledAsset(QString path);

// Runs a parsed script with the facts as its globals, beside the built-in library, and splits its answer at
// every "|" (empty fields count). The engine's failures pass unchanged; an answer that is no text fails with
// a FormatError of notTextMessage, one without exactly four fields with a FormatError of wrongFieldsMessage.
QStringList runScriptForAnswer(const lua::Block &chunk, const QHash<QString, lua::Value> &facts,
                               const QString &notTextMessage, const QString &wrongFieldsMessage);

// Makes the facts of one run inside the run, on the thread the script runs on: so they may hold tables, which
// belong to the thread that made them.
using ScriptFactsMaker = std::function<QHash<QString, lua::Value>()>;

// As above, with the facts made by `makeFacts`.
QStringList runScriptForAnswer(const lua::Block &chunk, const ScriptFactsMaker &makeFacts,
                               const QString &notTextMessage, const QString &wrongFieldsMessage);

} // namespace vyn
