#include "services/store/store_page_fetcher.h"

#include "platform/platform_tools.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QProcess>

namespace vyn {

QStringList StorePageFetcher::arguments(const QString &url) {
    return {QStringLiteral("-L"),
            QStringLiteral("--compressed"),
            QStringLiteral("--connect-timeout"),
            QStringLiteral("5"),
            QStringLiteral("--max-time"),
            QStringLiteral("12"),
            QStringLiteral("-A"),
            QString::fromLatin1(storeBrowserIdentity),
            QStringLiteral("-H"),
            QStringLiteral("Accept-Language: pt-BR,pt;q=0.9"),
            QStringLiteral("-sS"),
            url};
}

QCoro::Task<QString> StorePageFetcher::get(QString url) const {
    const auto killAfter = killAfter_;
    const QString program = platform::toolProgram(platform::WindowsTool::curl);
    // A program that cannot run fails here at once: QProcess reports a failed start only as a signal.
    const QFileInfo programFile(program);
    if (program.isEmpty() || !programFile.isAbsolute() || !programFile.isFile() ||
        !programFile.isExecutable())
        throw ProcessStartError(QStringLiteral("curl não encontrado: ") + program);

    // Starting a process holds the caller until the child has started (a few milliseconds each). One search
    // starts up to twelve, so each start gets its own turn of the event loop; zero-length waits end in the
    // order they began, so the fetches still start in the callers' order.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    auto coProcess = qCoro(process);
    // Both channels are buffered by QProcess as the data arrives, so neither pipe can fill up.
    const bool started =
        co_await coProcess.start(program, arguments(url), QIODevice::ReadWrite, std::chrono::seconds(5));
    if (!started)
        throw ProcessStartError(process.errorString());

    int exitCode = -1;
    const bool finished = co_await coProcess.waitForFinished(killAfter);
    if (finished && process.exitStatus() == QProcess::NormalExit) {
        exitCode = process.exitCode();
    } else if (!finished) {
        process.kill();
        co_await coProcess.waitForFinished(std::chrono::seconds(5));
    }

    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (exitCode == 0 && !output.isEmpty())
        co_return output;
    throw StoreHttpError(
        errors.isEmpty() ? QStringLiteral("curl finalizou com código ") + QString::number(exitCode) : errors,
        QUrl(url));
}

} // namespace vyn
