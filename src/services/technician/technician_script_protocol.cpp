#include "services/technician/technician_script_protocol.h"

#include "domain/errors.h"
#include "domain/regular_expression_view.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>

namespace vyn {

namespace {

// Writes the script as the UTF-8 byte-order mark and its UTF-8 bytes, flushed to disk before it is closed.
void writeScriptFile(const QString &path, const QString &script) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw FileSystemError(
            QStringLiteral("Não foi possível gravar o script técnico: ") + file.errorString(), path);
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + script.toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError)
        throw FileSystemError(QStringLiteral("Não foi possível gravar o script técnico: ") + error, path);
}

// A JSON text that Qt's reader refuses only because its top level is not an object or a list: a bare number,
// text, true, false or null, which JSON itself allows.
bool isBareJsonValue(const QByteArray &text) {
    QJsonParseError error;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text + ']', &error);
    return error.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1;
}

} // namespace

QString technicianScriptMarker(const QString &id) {
    return QStringLiteral("# vyn-script: ") + id;
}

QStringList scriptFileArguments(const QString &scriptPath) {
    return {QStringLiteral("-NoLogo"),
            QStringLiteral("-NoProfile"),
            QStringLiteral("-NonInteractive"),
            QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),
            QStringLiteral("-File"),
            scriptPath};
}

QCoro::Task<TechnicalProcessResult> runScriptFromFile(QString script, ScriptFileLocation location,
                                                      std::chrono::milliseconds timeout,
                                                      TechnicalProgressCallback onProgress,
                                                      QPointer<const QObject> cancelWith) {
    // QTemporaryDir makes the folder readable by its owner only and deletes it with its contents when it goes
    // out of scope, also when the run throws; the deletion's own failure is ignored.
    // Qt gives an empty temporary path when the system's does not exist; the folder is never made relative to
    // the working folder then.
    const QString temporaryRoot = QDir::tempPath();
    if (temporaryRoot.isEmpty())
        throw FileSystemError(QStringLiteral("Não foi possível criar a pasta temporária: pasta temporária do "
                                             "sistema não encontrada."));
    QTemporaryDir folder(QDir(temporaryRoot).filePath(location.folderPrefix + QStringLiteral("XXXXXX")));
    if (!folder.isValid())
        throw FileSystemError(QStringLiteral("Não foi possível criar a pasta temporária: ") +
                                  folder.errorString(),
                              temporaryRoot);
    const QString path = QDir::toNativeSeparators(folder.filePath(location.fileName));
    writeScriptFile(path, script);

    std::function<void(const QString &)> onStderr = [onProgress = std::move(onProgress)](const QString &chunk) {
        readProgressChunk(chunk, onProgress);
    };
    const QStringList arguments = scriptFileArguments(path);
    TechnicalProcessResult result =
        co_await TechnicalProcessRunner::run(arguments, timeout, 8388608, std::move(onStderr), std::move(cancelWith));
    folder.remove();
    co_return result;
}

QCoro::Task<TechnicalProcessResult> runEncodedScript(QString script, std::chrono::milliseconds timeout,
                                                     std::function<void(const QString &)> onStderr,
                                                     QPointer<const QObject> cancelWith) {
    const QStringList arguments = encodedCommandArguments(script);
    co_return co_await TechnicalProcessRunner::run(arguments, timeout, 8388608, std::move(onStderr),
                                                   std::move(cancelWith));
}

std::optional<TechnicalScanProgress> progressLineValue(QStringView line) {
    static const QRegularExpression progress(QStringLiteral(R"(VYN_PROGRESS:(\d{1,3}):(.*))"));
    const QRegularExpressionMatch match = matchView(progress, line);
    if (!match.hasMatch())
        return std::nullopt;
    const int percent = std::clamp(match.capturedView(1).toInt(), 0, 100);
    return TechnicalScanProgress{percent, match.captured(2).trimmed(), true};
}

void readProgressChunk(const QString &chunk, const TechnicalProgressCallback &onProgress) {
    if (!onProgress)
        return;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QStringView line : QStringView(chunk).split(lineBreak)) {
        if (const std::optional<TechnicalScanProgress> value = progressLineValue(line))
            onProgress(*value);
    }
}

QJsonObject decodeScriptAnswer(const QString &standardOutput) {
    const QByteArray text = standardOutput.trimmed().toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        if (isBareJsonValue(text))
            throw FormatError(QStringLiteral("objeto esperado"));
        throw FormatError(error.errorString());
    }
    if (!document.isObject())
        throw FormatError(QStringLiteral("objeto esperado"));
    return document.object();
}

} // namespace vyn
