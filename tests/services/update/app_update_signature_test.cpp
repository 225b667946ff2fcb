/*
 * Drives the download-and-launch path through the real Authenticode signature check, pointing the
 * service at the PowerShell program named by VYN_POWERSHELL and steering that program's answer,
 * exit code and delay through environment variables. `runSignatureCheck` downloads a small
 * installer into an awkwardly named folder and records whether it started, with which program and
 * arguments, and whether the file remained. `expectRows` sets the environment per row and expects
 * only a proved signature to launch the installer and keep the file, while every failure launches
 * nothing and deletes it. A last pair of tests decodes the recorded -EncodedCommand to see how the
 * path enters the script, and covers a missing PowerShell.
 */
#include "services/update/app_update_test_support.h"
#include "support/run_task.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace vyn;
using namespace vyn::test;

namespace {

// VYN_TEST_FIXTURES is a compile-time string joined to the literal by adjacent-literal
// concatenation.
const QString fixtures = QStringLiteral(VYN_TEST_FIXTURES "/updater/");

// Sets environment variables for one test and removes them again.
class ScopedEnvironment {
public:
    // Unsets every variable set through this object when it leaves scope, so one row's settings
    // cannot reach the next; earlier values are not restored.
    ~ScopedEnvironment() {
        for (const QByteArray &name : names_)
            qunsetenv(name.constData());
    }
    void set(const char *name, const QString &value) {
        qputenv(name, value.toUtf8());
        names_.append(name);
    }

private:
    QList<QByteArray> names_;
};

struct SignatureRun {
    bool started = false;
    std::optional<QString> error;
    QString program;
    QStringList arguments;
    int launches = 0;
    bool fileLeft = false;
};

// Downloads a small installer into a folder whose name holds a quote, "$(x)" and blanks, then proves it with
// the real signature check, run by whatever PowerShell the environment names.
SignatureRun runSignatureCheck(std::chrono::milliseconds timeout = 10s) {
    QTemporaryDir root;
    // The folder name holds a quote, "$(x)" and spaces, which would change meaning if pasted
    // unquoted into a PowerShell string.
    const QString updates = root.path() + QStringLiteral("/it's $(x) a b/updates");
    auto transport = std::make_shared<ScriptedTransport>();
    transport->installer = QByteArray("MZ installer bytes");
    SignatureRun run;
    AppUpdateCollaborators collaborators;
    collaborators.transport = transport;
    collaborators.updatesDirectory = [updates] {
        return updates;
    };
    // Records the launch instead of starting a process; the counter shows whether and how often
    // the service tried.
    collaborators.launchInstaller = [&run](QString program, QStringList arguments) {
        ++run.launches;
        run.program = program;
        run.arguments = arguments;
    };
    AppUpdateSettings settings;
    // The timeout comes through settings so rows that delay the answer can use a short limit.
    settings.signatureTimeout = timeout;
    AppUpdateService service(settings, collaborators);

    AppUpdateInfo info;
    info.version = QStringLiteral("2.0.0");
    info.size = transport->installer.size();
    info.digest = QString::fromLatin1(
        QCryptographicHash::hash(transport->installer, QCryptographicHash::Sha256).toHex().toUpper());
    run.started = runTask(service.downloadAndLaunch(info));
    run.error = service.errorMessage();
    // Read after the call returns: the installer file is expected to remain only when it was
    // launched.
    run.fileLeft = QFileInfo::exists(updates + QStringLiteral("/2.0.0/VYN-Core-Setup.exe"));
    if (run.started) {
        EXPECT_EQ(run.program, updates + QStringLiteral("/2.0.0/VYN-Core-Setup.exe"));
    }
    return run;
}

// Returns Qt's parse error text for a fixture, which the service is expected to report unchanged.
QString jsonErrorOf(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    QJsonDocument::fromJson(file.readAll(), &error);
    return error.errorString();
}

struct SignatureCase {
    const char *name;
    QString answer;                 // VYN_STANDIN_ANSWER, empty for the stand-in's own answer
    QString exitCode;               // VYN_STANDIN_EXIT_CODE
    QString sleepMs;                // VYN_STANDIN_SLEEP_MS
    std::optional<QString> message; // none: proved and started
};

// Each row gets a fresh ScopedEnvironment, so variables a row leaves unset are truly absent rather
// than left over.
void expectRows(const std::vector<SignatureCase> &table) {
    for (const SignatureCase &row : table) {
        SCOPED_TRACE(row.name);
        ScopedEnvironment environment;
        environment.set("VYN_POWERSHELL", QStringLiteral(VYN_TOOLS_DIR "/vyn-powershell"));
        if (!row.answer.isEmpty())
            environment.set("VYN_STANDIN_ANSWER", row.answer);
        if (!row.exitCode.isEmpty())
            environment.set("VYN_STANDIN_EXIT_CODE", row.exitCode);
        if (!row.sleepMs.isEmpty())
            environment.set("VYN_STANDIN_SLEEP_MS", row.sleepMs);
        // Rows with a delay get a 300 ms limit; the 5000 ms delay then overruns it and must end in
        // the timeout message.
        const SignatureRun run = runSignatureCheck(row.sleepMs.isEmpty() ? 10s : 300ms);
        if (!row.message) {
            EXPECT_TRUE(run.started);
            EXPECT_FALSE(run.error.has_value());
            EXPECT_EQ(run.launches, 1);
            EXPECT_EQ(run.arguments, appInstallerArguments());
            EXPECT_TRUE(run.fileLeft);
        } else {
            EXPECT_FALSE(run.started);
            EXPECT_EQ(run.error, row.message);
            EXPECT_EQ(run.launches, 0);
            EXPECT_FALSE(run.fileLeft);
        }
    }
}

// Only a valid signature from the expected publisher launches. Another publisher gets its own
// message; unsigned, altered and subject-less answers share the generic invalid-signature message.
TEST(AppUpdateSignature, OnlyAValidSignatureOfTheExpectedPublisherStartsTheInstaller) {
    expectRows({
        {"valid, expected publisher",
         fixtures + QStringLiteral("signature_valid.json"),
         {},
         {},
         std::nullopt},
        {"other publisher",
         fixtures + QStringLiteral("signature_other_publisher.json"),
         {},
         {},
         QStringLiteral("O instalador foi assinado por um editor diferente do esperado.")},
        {"not signed (the stand-in's own answer)",
         {},
         {},
         {},
         QStringLiteral("O instalador não possui uma assinatura Authenticode válida.")},
        {"altered after signing",
         fixtures + QStringLiteral("signature_hash_mismatch.json"),
         {},
         {},
         QStringLiteral("O instalador não possui uma assinatura Authenticode válida.")},
        {"valid without a subject",
         fixtures + QStringLiteral("signature_valid_without_subject.json"),
         {},
         {},
         QStringLiteral("O instalador não possui uma assinatura Authenticode válida.")},
    });
    // The installer arguments are fixed: silent, close and do not restart running applications, no
    // message boxes, no reboot.
    EXPECT_EQ(appInstallerArguments(),
              (QStringList{QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
                           QStringLiteral("/NORESTARTAPPLICATIONS"), QStringLiteral("/SUPPRESSMSGBOXES"),
                           QStringLiteral("/NORESTART")}));
}

// A parsable answer that is not an object gets the service's message; unparsable text reports Qt's
// parse error instead.
TEST(AppUpdateSignature, AnAnswerThatCannotBeReadProvesNothing) {
    expectRows({
        {"a JSON array",
         fixtures + QStringLiteral("signature_array.json"),
         {},
         {},
         QStringLiteral("O Windows retornou uma assinatura Authenticode inválida.")},
        {"not JSON",
         fixtures + QStringLiteral("signature_not_json.txt"),
         {},
         {},
         jsonErrorOf(fixtures + QStringLiteral("signature_not_json.txt"))},
    });
}

// A nonzero exit code fails the check even when the answer it printed says valid.
TEST(AppUpdateSignature, AFailedOrSlowCheckProvesNothing) {
    expectRows({
        {"exit code 1",
         fixtures + QStringLiteral("signature_valid.json"),
         QStringLiteral("1"),
         {},
         QStringLiteral("Não foi possível validar a assinatura Authenticode do instalador.")},
        {"too slow",
         fixtures + QStringLiteral("signature_valid.json"),
         {},
         QStringLiteral("5000"),
         QStringLiteral("A validação Authenticode do instalador excedeu o tempo limite.")},
    });
}

// -EncodedCommand carries base64 of UTF-16LE text; this joins each byte pair, low byte first, into
// one character, and drops an odd trailing byte.
QString decodeEncodedCommand(const QString &base64) {
    const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    QString script;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        script.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  (static_cast<unsigned char>(bytes[i + 1]) << 8))));
    return script;
}

// The recording program writes each argument on its own line, and five are expected. The decoded
// script must contain the installer path only as base64 of its UTF-8 bytes, so the quote and
// "$(x)" in the folder name never appear literally.
TEST(AppUpdateSignature, TheInstallerPathReachesTheScriptOnlyAsABase64Literal) {
    QTemporaryDir record;
    ScopedEnvironment environment;
    environment.set("VYN_POWERSHELL", fixtures + QStringLiteral("recording_powershell.sh"));
    environment.set("VYN_TEST_POWERSHELL_RECORD", record.path() + QStringLiteral("/arguments.txt"));
    environment.set("VYN_TEST_POWERSHELL_ANSWER", fixtures + QStringLiteral("signature_valid.json"));
    const SignatureRun run = runSignatureCheck();
    EXPECT_TRUE(run.started);

    QFile file(record.path() + QStringLiteral("/arguments.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList arguments =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 4),
              (QStringList{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                           QStringLiteral("-NonInteractive"), QStringLiteral("-EncodedCommand")}));
    const QString script = decodeEncodedCommand(arguments[4]);
    const QString literal = QStringLiteral("FromBase64String('") +
                            QString::fromLatin1(run.program.toUtf8().toBase64()) + QStringLiteral("')");
    EXPECT_TRUE(script.contains(literal)) << script.toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral("$(x)")));
    EXPECT_FALSE(script.contains(QStringLiteral("it's")));
    EXPECT_TRUE(script.startsWith(QStringLiteral("$ErrorActionPreference = 'Stop'\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("Get-AuthenticodeSignature -LiteralPath $path")));
    EXPECT_TRUE(script.contains(QStringLiteral("ConvertTo-Json -Compress")));
}

// A PowerShell path that does not exist ends with the general failure message and no launch.
TEST(AppUpdateSignature, WithoutPowerShellNothingIsStarted) {
    ScopedEnvironment environment;
    environment.set("VYN_POWERSHELL", QStringLiteral("/nonexistent/vyn-powershell"));
    const SignatureRun run = runSignatureCheck();
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.error, QStringLiteral("Não foi possível concluir a atualização."));
    EXPECT_EQ(run.launches, 0);
}

} // namespace
