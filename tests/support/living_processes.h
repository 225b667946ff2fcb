#pragma once

// Finds the child processes a test started, to check that none outlives its time-out.

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace vyn::test {

// A value for an environment variable that marks every process started from this point on: unique to this
// test process and moment.
inline QByteArray uniqueProcessMarker() {
    return QByteArray::number(QCoreApplication::applicationPid()) + '-' +
           QByteArray::number(QDateTime::currentMSecsSinceEpoch());
}

// Processes of this user whose environment holds `marker`, zombies left out.
inline QList<qint64> livingProcessesMarked(const QByteArray &marker) {
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == QCoreApplication::applicationPid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().contains(marker))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close >= 0 && text.mid(close + 2, 1) != "Z")
            found.append(pid);
    }
    return found;
}

} // namespace vyn::test
