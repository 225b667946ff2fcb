#pragma once

#include "domain/technician_toolkit_report.h"
#include "services/technician/memory_pattern_test.h"
#include "services/technician/technician_exception.h"
#include "services/technician/technician_script_protocol.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstddef>
#include <stdexcept>

namespace vyn {

// A workbench operation that failed.
class TechnicianToolkitException : public TechnicianException {
public:
    using TechnicianException::TechnicianException;
};

// The time-outs and periods of the workbench; the defaults are the program's.
struct TechnicianToolkitSettings {
    std::chrono::milliseconds scanTimeout{std::chrono::seconds(25)};   // the triage
    std::chrono::milliseconds longTimeout{std::chrono::seconds(1800)}; // Defender quick scan, volume check
    std::chrono::milliseconds networkTimeout{std::chrono::seconds(120)};
    std::chrono::milliseconds diskReadTimeout{std::chrono::seconds(240)};
    // How often the quick memory test raises its estimated percent by 3.
    std::chrono::milliseconds memoryProgressPeriod{350};
    // Test hook of the quick memory test, run on its worker between the fill and the check of each pattern.
    MemoryPatternHook memoryPatternHook;
    // The stack of the quick memory test's worker thread, in bytes; 0 keeps the platform's.
    std::size_t memoryWorkerStackBytes = 0;
};

// The service behind the technician's workbench and the triage and test steps of the general diagnosis:
// the triage of the PC, the one-click tests (connectivity, Defender quick scan, read speed and online check
// of a volume, quick memory test) and the openers (a maker's diagnostic, the Windows Memory Diagnostic, an
// elevated copy of the program). Stateless: operations may overlap, each script in its own temporary folder.
//
// The scripts run from a file "diagnostic.ps1" in a fresh folder "vyn_core_toolkit_<suffix>", which is
// deleted on every path. Script operations fail with TechnicianToolkitException: the operation's own
// sentence (plus one blank and the standard-error text, when there is one) for a non-zero exit code or an
// empty answer, "O resultado técnico retornado pelo Windows é inválido: " and the cause for an answer that is
// not one JSON object. The runner's TimeoutException and platform::ProcessStartError, and the FileSystemError
// of the script file, pass through unchanged.
//
// With `cancelWith`, an operation ends as soon as that object is destroyed: a script's process tree is killed
// at once and its folder deleted, the quick memory test's worker stops at its next check, no further progress
// is reported, and the operation fails with CancelledError. An object that outlives the operation changes
// nothing. The openers start programs that are meant to outlive the program and take no such object.
class TechnicianToolkitService {
public:
    explicit TechnicianToolkitService(std::chrono::milliseconds scanTimeout = std::chrono::seconds(25),
                                      std::chrono::milliseconds longTimeout = std::chrono::seconds(1800));
    explicit TechnicianToolkitService(TechnicianToolkitSettings settings)
        : settings_(std::move(settings)) {}

    std::chrono::milliseconds scanTimeout() const { return settings_.scanTimeout; }
    std::chrono::milliseconds longTimeout() const { return settings_.longTimeout; }

    // The triage: 2 "Preparando bancada" before the script, its progress lines (estimated), and 100
    // "Triagem técnica concluída" once it answered. Fallback sentence "O Windows não retornou a triagem
    // técnica.".
    QCoro::Task<TechnicianToolkitReport> scan(TechnicalProgressCallback onProgress,
                                              QPointer<const QObject> cancelWith = {}) const;

    // Gateway echo, DNS lookup and an HTTPS connection to a fixed public host ("network").
    QCoro::Task<TechnicianOperationResult> runNetworkTest(TechnicalProgressCallback onProgress,
                                                          QPointer<const QObject> cancelWith = {}) const;
    // A Microsoft Defender quick scan with the detections it added ("security-quick").
    QCoro::Task<TechnicianOperationResult> runDefenderQuickScan(TechnicalProgressCallback onProgress,
                                                                QPointer<const QObject> cancelWith = {}) const;
    // WinSAT sequential and random read speed of the volume ("disk-read-<drive>"). Throws
    // TechnicianToolkitException("Letra de unidade inválida.") before anything runs when the volume's drive
    // letter, trimmed and upper-cased, is not one letter and a colon.
    QCoro::Task<TechnicianOperationResult> runDiskReadBenchmark(TechnicianVolume volume,
                                                                TechnicalProgressCallback onProgress,
                                                                QPointer<const QObject> cancelWith = {}) const;
    // CHKDSK /scan of the volume ("disk-scan-<drive>"); the drive letter is checked as above.
    QCoro::Task<TechnicianOperationResult> runVolumeScan(TechnicianVolume volume,
                                                         TechnicalProgressCallback onProgress,
                                                         QPointer<const QObject> cancelWith = {}) const;
    // Four bit patterns over 128 MB of the program's own memory, on a worker thread of its own
    // ("memory-quick"). Progress: 3 "Reservando 128 MB para o teste", then +3 every period up to 92
    // "Gravando e conferindo padrões na memória" (all estimated), then 100 "Teste rápido de memória
    // concluído". Throws TechnicianToolkitException("O teste rápido de memória não foi concluído: " and the
    // cause) when the worker fails; no progress follows the failure.
    QCoro::Task<TechnicianOperationResult> runQuickMemoryTest(TechnicalProgressCallback onProgress,
                                                              QPointer<const QObject> cancelWith = {}) const;

    // Starts explorer.exe with "shell:AppsFolder\<id>" when the maker is the option's and its utility was
    // found with a well-formed application id, else with the option's support page. The start failure
    // (platform::ProcessStartError) passes on.
    QCoro::Task<void> openOfficialDiagnostic(OfficialDiagnosticOption option,
                                             TechnicianManufacturerSnapshot manufacturer) const;
    // Starts mdsched.exe, which offers to restart and test the memory.
    QCoro::Task<void> openWindowsMemoryDiagnostic() const;
    // Starts an elevated copy of this program, without arguments, beside the running one (which goes on).
    // Throws TechnicianToolkitException("A elevação administrativa foi cancelada.") when the elevation was
    // refused or the start failed.
    QCoro::Task<void> relaunchAsAdministrator() const;

    // The scripts, each opened by its marker line "# vyn-script: <id>".
    static const QString &triageScript();
    static const QString &networkTestScript();
    static const QString &defenderQuickScanScript();
    // The disk scripts with the validated drive set in their second line as `$drive = 'C:'`.
    static QString diskReadScript(const QString &drive);
    static QString volumeScanScript(const QString &drive);
    // The two-line Start-Process script that starts `executablePath` elevated.
    static QString relaunchScript(const QString &executablePath);
    // The public host the connectivity test probes.
    static QString networkProbeHost();
    // "vyn_core_toolkit_" and "diagnostic.ps1".
    static ScriptFileLocation scriptLocation();

    // The validated drive of a volume ("C:" from " c: "); throws TechnicianToolkitException("Letra de unidade
    // inválida.") otherwise.
    static QString validatedDrive(const TechnicianVolume &volume);
    // The target explorer.exe opens for an option (see openOfficialDiagnostic).
    static QString officialDiagnosticTarget(const OfficialDiagnosticOption &option,
                                            const TechnicianManufacturerSnapshot &manufacturer);
    // The script's JSON object; throws TechnicianToolkitException as described above.
    static QJsonObject decodeResult(const TechnicalProcessResult &result, const QString &fallbackMessage);

private:
    TechnicianToolkitSettings settings_;
};

} // namespace vyn
