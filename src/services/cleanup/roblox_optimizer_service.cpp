#include "services/cleanup/roblox_optimizer_service.h"

#include "domain/errors.h"
#include "platform/link_opener.h"
#include "services/scan/worker_outcome.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace vyn {

namespace {

const QString playerName = QStringLiteral("RobloxPlayerBeta.exe");

struct Candidate {
    QString path;
    QString folder;
    QDateTime modified;
};

} // namespace

RobloxOptimizerService::RobloxOptimizerService()
    : RobloxOptimizerService(platform::systemCleanupEnvironment(), SafeCleanupService()) {}

RobloxOptimizerService::RobloxOptimizerService(
    std::shared_ptr<const platform::CleanupEnvironment> environment, SafeCleanupService cleanup,
    cleanup_paths::PathStyle style)
    : environment_(std::move(environment))
    , cleanup_(std::move(cleanup))
    , style_(style) {}

RobloxInstallation RobloxOptimizerService::findInstallation() const {
    const QString local = environment_->variable(QStringLiteral("LOCALAPPDATA"));
    if (local.isEmpty())
        return RobloxInstallation::notInstalled();
    const QChar sep = cleanup_paths::separator(style_);
    const QString versions = local + sep + QStringLiteral("Roblox") + sep + QStringLiteral("Versions");
    if (!QFileInfo(versions).isDir())
        return RobloxInstallation::notInstalled();

    const QDir folder(versions);
    if (!folder.isReadable())
        return RobloxInstallation::notInstalled();
    std::vector<Candidate> candidates;
    const QStringList names =
        folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString versionFolder = versions + sep + name;
        const QString candidate = versionFolder + sep + playerName;
        if (QFileInfo(candidate).isFile())
            candidates.push_back({candidate, versionFolder, {}});
    }
    if (candidates.empty())
        return RobloxInstallation::notInstalled();

    for (Candidate &candidate : candidates) {
        candidate.modified = QFileInfo(candidate.path).lastModified();
        if (!candidate.modified.isValid())
            throw FormatError(QStringLiteral("Não foi possível ler a data de ") + candidate.path);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.modified > b.modified; });
    const Candidate &newest = candidates.front();
    return {true, newest.path, newest.folder.split(sep).last()};
}

QCoro::Task<RobloxInstallation> RobloxOptimizerService::inspect() const {
    // The listing runs off the interface thread, as the log cleaning does.
    const QFuture<WorkerOutcome<RobloxInstallation>> checking =
        startWorker<RobloxInstallation>([service = *this] { return service.findInstallation(); });
    WorkerOutcome<RobloxInstallation> outcome = co_await checking;
    if (!outcome.value)
        throw FormatError(outcome.error.value_or(QStringLiteral("Falha desconhecida")));
    co_return std::move(*outcome.value);
}

QCoro::Task<RobloxLaunchResult> RobloxOptimizerService::optimizeAndLaunch(bool cleanOldLogs) const {
    if (cleanOldLogs) {
        const QFuture<WorkerOutcome<CleanupExecutionResult>> cleaning = startWorker<CleanupExecutionResult>(
            [cleanup = cleanup_] { return cleanup.clean({QStringLiteral("roblox_cache")}); });
        const WorkerOutcome<CleanupExecutionResult> outcome = co_await cleaning;
        if (!outcome.value)
            throw FormatError(outcome.error.value_or(QStringLiteral("Falha desconhecida")));
    }
    if (!platform::defaultLinkOpener().openWithExplorer(QUrl(QStringLiteral("roblox://"))))
        throw FormatError(QStringLiteral("Não foi possível iniciar o Explorer com roblox://."));
    co_return RobloxLaunchResult{QStringLiteral(
        "Roblox aberto pelo protocolo oficial. Nenhum arquivo ou processo do jogo foi modificado.")};
}

} // namespace vyn
