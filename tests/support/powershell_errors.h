#pragma once

// Standard error as PowerShell writes it when a script fails, captured from real runs
// (tests/fixtures/powershell_errors), and the check that a failure message carries only the error's words.
//
// Each sample is a script that wrote two progress lines and a warning, then failed on the query of
// Win32_PnPSignedDriver with the words "Falha genérica":
//   encoded-command       PowerShell 7 under -EncodedCommand: CLIXML, colour codes, the source block
//   file                  PowerShell 7 under -File: plain text with colour codes and the source block
//   windows-powershell    Windows PowerShell 5.1 under -EncodedCommand: CLIXML of its error view, with the
//                         position and category lines and its first-use progress record

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace vyn::test {

inline QByteArray powerShellErrorSample(const char *name) {
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/powershell_errors/") + QLatin1String(name) +
               QStringLiteral(".stderr"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The words every sample's error reads as.
inline QString powerShellSampleWords() { return QStringLiteral("Falha genérica"); }

// `message` holds `words` and none of PowerShell's machinery.
inline testing::AssertionResult carriesOnlyTheWords(const QString &message, const QString &words) {
    if (!message.contains(words))
        return testing::AssertionFailure() << "no \"" << words.toStdString() << "\" in: " << message.toStdString();
    for (const char *machinery : {"<Objs", "CLIXML", "_x000", "VYN_PROGRESS", "\x1B", "Line |", "CategoryInfo"}) {
        if (message.contains(QLatin1String(machinery)))
            return testing::AssertionFailure() << machinery << " in: " << message.toStdString();
    }
    return testing::AssertionSuccess();
}

} // namespace vyn::test
