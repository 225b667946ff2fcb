#include "services/technician/technical_machine_service.h"

#include <exception>
#include <utility>

namespace vyn {

namespace {

QCoro::Task<TechnicalProcessResult> runScript(std::chrono::milliseconds timeout,
                                              TechnicalProgressCallback onProgress) {
    co_return co_await runScriptFromFile(TechnicalMachineService::inventoryScript(),
                                         TechnicalMachineService::scriptLocation(), timeout,
                                         std::move(onProgress));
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
TechnicalMachineService::scan(TechnicalProgressCallback onProgress) const {
    // Copied before the first suspension: the service may be a temporary of the caller.
    const std::chrono::milliseconds timeout = timeout_;
    const TechnicalProgressCallback report = [onProgress =
                                                  std::move(onProgress)](const TechnicalScanProgress &value) {
        if (onProgress)
            onProgress(value);
    };
    report(TechnicalScanProgress{2, QStringLiteral("Iniciando inventário"), false});
    const TechnicalProcessResult result = co_await runScript(timeout, report);

    if (result.exitCode == 0 && !result.standardOutput.trimmed().isEmpty()) {
        try {
            co_return readAnswer(result.standardOutput, report);
        } catch (const std::exception &error) {
            throw TechnicalMachineException(QStringLiteral("O Windows retornou um inventário incompleto: ") +
                                            QString::fromUtf8(error.what()));
        }
    }
    const QString error = result.standardError.trimmed();
    throw TechnicalMachineException(error.isEmpty()
                                        ? QStringLiteral("O Windows não retornou o inventário técnico.")
                                        : QStringLiteral("Falha ao consultar o Windows: ") + error);
}

void TechnicalMachineService::readProgress(const QString &chunk,
                                           const TechnicalProgressCallback &onProgress) {
    readProgressChunk(chunk, onProgress);
}

ScriptFileLocation TechnicalMachineService::scriptLocation() {
    return {QStringLiteral("vyn-core-technical-"), QStringLiteral("scan.ps1")};
}

} // namespace vyn
