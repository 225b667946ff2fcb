#pragma once

#include "services/technician/system_integrity_report.h"
#include "services/technician/technician_script_protocol.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>

namespace vyn {

namespace platform {
class ElevationShell;
}

// Checks the health of the Windows installation without changing it, repairs it with DISM and SFC, tells
// whether the program runs with administrator rights and starts an elevated copy of it.
//
// A constant value: it holds only its time-outs and the shell of its elevation work, and every call is
// independent (two scans may run side by side). The scan and the repair run their scripts as encoded
// commands through TechnicalProcessRunner; the administrator test and the elevated start run PowerShell
// directly through the elevation shell (platform::defaultElevationShell() when none is given).
class SystemIntegrityService {
public:
    explicit SystemIntegrityService(std::chrono::milliseconds scanTimeout = std::chrono::seconds(1500),
                                    std::chrono::milliseconds repairTimeout = std::chrono::seconds(2700),
                                    std::chrono::milliseconds administratorTimeout = std::chrono::seconds(8),
                                    platform::ElevationShell *elevationShell = nullptr)
        : scanTimeout_(scanTimeout)
        , repairTimeout_(repairTimeout)
        , administratorTimeout_(administratorTimeout)
        , elevationShell_(elevationShell) {}

    // Time-out of the scan script.
    std::chrono::milliseconds scanTimeout() const { return scanTimeout_; }
    // Time-out of the repair script.
    std::chrono::milliseconds repairTimeout() const { return repairTimeout_; }
    // How long the administrator test waits for its answer.
    std::chrono::milliseconds administratorTimeout() const { return administratorTimeout_; }

    // Scans Windows: DISM /ScanHealth and SFC /verifyonly when elevated, and always the independent analysis
    // of disks, storage and hardware events and pending reboots. `onProgress` (may be empty) gets 1
    // "Iniciando diagnóstico", every progress line of the script as it came (not made rising, not
    // estimated) and 100 "Diagnóstico concluído" once the report is built.
    //
    // Throws SystemIntegrityException with: "O diagnóstico ultrapassou o limite de 25 minutos." past the
    // scan time-out (the process tree is killed by then); "Não foi possível iniciar o diagnóstico: " and the
    // platform's message when PowerShell cannot start; the trimmed standard error, or "O Windows não
    // concluiu o diagnóstico.", for a non-zero exit; "Não foi possível interpretar o diagnóstico retornado
    // pelo Windows." when the answer is no JSON object; "O Windows retornou um diagnóstico incompleto."
    // when "checks" is no list; "Nenhuma verificação de integridade foi concluída." when no check is left.
    // With `cancelWith`, the script's process tree is killed as soon as that object is destroyed, and the
    // scan fails with CancelledError.
    QCoro::Task<SystemIntegrityReport> scan(TechnicalProgressCallback onProgress,
                                            QPointer<const QObject> cancelWith = {}) const;

    // Repairs Windows with DISM /RestoreHealth and then SFC /scannow; the program must run elevated.
    // `onProgress` gets 1 "Preparando reparo do Windows", the script's progress lines as they came and 100
    // "Reparo do Windows concluído".
    //
    // Throws SystemIntegrityException as `scan` does, with "O reparo ultrapassou 45 minutos. O Windows pode
    // continuar finalizando operações em segundo plano." past the repair time-out, "O Windows não concluiu
    // o reparo." for a failed run without error text, "O reparo exige permissão de administrador. Reabra o
    // VYN Core pelo botão de reparo." when the script did not run elevated, "O Windows não retornou o
    // resultado das etapas de reparo." when "steps" is missing, no list or empty, and "Nenhuma etapa de
    // reparo foi concluída." when no step is an object. A failing DISM or SFC is a step with status error.
    QCoro::Task<SystemRepairReport> repairWindows(TechnicalProgressCallback onProgress) const;

    // Whether the program runs with administrator rights. Waits at most `administratorTimeout` for the
    // answer and then ends PowerShell's whole process tree. Never throws: any failure, an exit code other
    // than 0 or an answer other than {"isAdministrator": true} gives false. Nothing is cached.
    QCoro::Task<bool> isAdministrator() const;

    // Starts an elevated copy of the running program (Windows shows its administrator prompt) with
    // `arguments` as its command line, and completes once Windows has started it; the caller then ends the
    // program with exit code 0. Only the start-up flags `generalDiagnosticFlag()` and `systemRepairFlag()`
    // are passed on: any other argument throws InvalidArgumentError before anything is started. The path
    // and the arguments reach the script only as Base64 literals it decodes.
    //
    // Throws SystemIntegrityException with PowerShell's trimmed error text, or "A elevação administrativa
    // foi cancelada.", when the start is refused or fails; platform::ProcessStartError passes through.
    QCoro::Task<void> relaunchAsAdministrator(QStringList arguments = {}) const;

    // "--open-general-diagnostic": the elevated copy opens the general diagnosis and starts it.
    static QString generalDiagnosticFlag();
    // "--open-system-repair": the elevated copy starts the repair without asking again.
    static QString systemRepairFlag();

    // The fixed scripts, each opened by its marker line ("# vyn-script: system-integrity-scan",
    // "system-repair", "is-administrator").
    static const QString &scanScript();
    static const QString &repairScript();
    static const QString &administratorScript();
    // The script of the elevated start of `executable` with `arguments` ("# vyn-script:
    // relaunch-as-administrator").
    static QString relaunchScript(const QString &executable, const QStringList &arguments);
    // The arguments of a direct PowerShell run of elevation work: the script encoded, with no window.
    static QStringList hiddenEncodedArguments(const QString &script);

    // One check of the scan's answer, read and classified.
    static IntegrityCheckResult parseCheck(const QJsonObject &check);
    // One step of the repair's answer, read and classified.
    static IntegrityCheckResult parseRepairStep(const QJsonObject &step);
    // The text as phrases are matched in it: lower case, with the Portuguese accents dropped.
    static QString normalize(const QString &text);

private:
    std::chrono::milliseconds scanTimeout_;
    std::chrono::milliseconds repairTimeout_;
    std::chrono::milliseconds administratorTimeout_;
    platform::ElevationShell *elevationShell_;
};

// The progress reader of the integrity and repair scripts. Standard-error chunks are gathered into lines
// (split at "\r?\n"), so a line cut across chunks is read once, whole; every complete line is read at once
// and the unfinished rest when the run has ended. Each "VYN_PROGRESS:<1 to 3 digits>:<stage>" in a line
// gives one value: the percent clamped to 0..100, the stage trimmed and ending before any "<", not
// estimated. Values are passed on as they came, also a lower percent after a higher one.
class IntegrityProgressReader {
public:
    explicit IntegrityProgressReader(TechnicalProgressCallback onProgress)
        : onProgress_(std::move(onProgress)) {}

    // Adds one chunk and reads every line it completes.
    void add(const QString &chunk);
    // Reads what is left as one more line, when anything is.
    void finish();

    static void readLine(QStringView line, const TechnicalProgressCallback &onProgress);

private:
    TechnicalProgressCallback onProgress_;
    QString buffer_;
};

} // namespace vyn
