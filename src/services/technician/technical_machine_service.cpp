#include "services/technician/technical_machine_service.h"

#include "platform/process_tree.h"
#include "services/scan/script_error_text.h"

#include <exception>
#include <utility>

namespace vyn {

namespace {

QCoro::Task<TechnicalProcessResult> runScript(std::chrono::milliseconds timeout,
                                              TechnicalProgressCallback onProgress,
                                              QPointer<const QObject> cancelWith) {
    const ScriptFileLocation location = TechnicalMachineService::scriptLocation();
    co_return co_await runScriptFromFile(TechnicalMachineService::inventoryScript(), location, timeout,
                                         std::move(onProgress), std::move(cancelWith));
}

// Reads a successful answer into the report; completion is reported only once the report exists.
TechnicalMachineReport readAnswer(const QString &standardOutput,
                                  const TechnicalProgressCallback &onProgress) {
    TechnicalMachineReport report =
        TechnicalMachineReport::fromJson(decodeScriptAnswer(standardOutput), TechnicalInstant::now());
    onProgress(TechnicalScanProgress{100, QStringLiteral("Inventário concluído"), false});
    return report;
}

} // namespace

QCoro::Task<TechnicalMachineReport>
TechnicalMachineService::scan(TechnicalProgressCallback onProgress, QPointer<const QObject> cancelWith) const {
    // Copied before the first suspension: the service may be a temporary of the caller.
    const std::chrono::milliseconds timeout = timeout_;
    const TechnicalProgressCallback report = [onProgress =
                                                  std::move(onProgress)](const TechnicalScanProgress &value) {
        if (onProgress)
            onProgress(value);
    };
    report(TechnicalScanProgress{2, QStringLiteral("Iniciando inventário"), false});
    const TechnicalProcessResult result = co_await runScript(timeout, report, std::move(cancelWith));

    if (result.exitCode == 0 && !result.standardOutput.trimmed().isEmpty()) {
        try {
            co_return readAnswer(result.standardOutput, report);
        } catch (const std::exception &error) {
            throw TechnicalMachineException(QStringLiteral("O Windows retornou um inventário incompleto: ") +
                                            QString::fromUtf8(error.what()));
        }
    }
    const QString error = scriptErrorText(result.standardError);
    throw TechnicalMachineException(error.isEmpty()
                                        ? QStringLiteral("O Windows não retornou o inventário técnico.")
                                        : QStringLiteral("Falha ao consultar o Windows: ") + error);
}

TechnicalMachineService::Reader TechnicalMachineService::reader() const {
    return platform::boundToAsker<QCoro::Task<TechnicalMachineReport>(TechnicalProgressCallback)>(
        [machine = *this](TechnicalProgressCallback onProgress, QPointer<const QObject> asker) {
            return machine.scan(std::move(onProgress), std::move(asker));
        });
}

void TechnicalMachineService::readProgress(const QString &chunk,
                                           const TechnicalProgressCallback &onProgress) {
    readProgressChunk(chunk, onProgress);
}

ScriptFileLocation TechnicalMachineService::scriptLocation() {
    return {QStringLiteral("vyn-core-technical-"), QStringLiteral("scan.ps1")};
}

} // namespace vyn
