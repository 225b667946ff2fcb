#pragma once

// A test fixture that runs technician scripts through the PowerShell stand-in: a clean stand-in environment,
// a private temporary folder (TMPDIR) for the scripts' folders, the stand-in's run log, and sample machines
// of the test's own.

#include "support/scoped_environment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vyn::test {

class StandInSession : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("tmp")));
        environment_.set("VYN_POWERSHELL", QByteArray(VYN_TOOLS_DIR "/vyn-powershell"));
        for (const char *name : {"VYN_STANDIN_MACHINE", "VYN_STANDIN_EXIT_CODE", "VYN_STANDIN_STDERR",
                                 "VYN_STANDIN_SLEEP_MS", "VYN_STANDIN_FLOOD_BYTES", "VYN_STANDIN_MALFORMED",
                                 "VYN_STANDIN_GRANDCHILD", "VYN_STANDIN_ANSWER", "VYN_STANDIN_LINE_DELAY_MS",
                                 "VYN_STANDIN_ELEVATION"})
            environment_.unset(name);
        environment_.set("VYN_STANDIN_LOG", logPath().toLocal8Bit());
        environment_.set("TMPDIR", temporaryFolder().toLocal8Bit());
    }

    // The system temporary folder as the code under test sees it.
    QString temporaryFolder() const { return dir_.filePath(QStringLiteral("tmp")); }

    // What is left in the temporary folder.
    QStringList temporaryEntries() const {
        return QDir(temporaryFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString logPath() const { return dir_.filePath(QStringLiteral("standin-log.jsonl")); }

    // One object per stand-in run, in run order.
    QList<QJsonObject> logEntries() const {
        QFile file(logPath());
        QList<QJsonObject> entries;
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                entries.append(QJsonDocument::fromJson(line).object());
        }
        return entries;
    }

    static QStringList argumentsOf(const QJsonObject &entry) {
        QStringList arguments;
        for (const QJsonValue &value : entry.value(QLatin1String("arguments")).toArray())
            arguments.append(value.toString());
        return arguments;
    }

    // Gives the sample machine of this test the answer of the technician script `id` (and its progress lines
    // when `stderrLines` is not empty), and makes it the stand-in's machine.
    void answerScript(const QString &id, const QByteArray &answer, const QByteArray &stderrLines = {}) {
        const QString folder = dir_.filePath(QStringLiteral("machine/technician"));
        ASSERT_TRUE(QDir().mkpath(folder));
        write(QDir(folder).filePath(id + QStringLiteral(".json")), answer);
        if (!stderrLines.isEmpty())
            write(QDir(folder).filePath(id + QStringLiteral(".stderr")), stderrLines);
        environment_.set("VYN_STANDIN_MACHINE", dir_.filePath(QStringLiteral("machine")).toLocal8Bit());
    }

    static void write(const QString &path, const QByteArray &contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(contents);
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
};

} // namespace vyn::test
