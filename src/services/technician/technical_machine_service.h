#pragma once

#include "domain/technical_machine_report.h"
#include "services/technician/technician_exception.h"
#include "services/technician/technician_script_protocol.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace vyn {

// A machine inventory that failed.
class TechnicalMachineException : public TechnicianException {
public:
    using TechnicianException::TechnicianException;
};

// Takes the technician's full inventory of the PC by running the machine inventory script from a temporary
// file. No state: several scans may run at once, each with its own temporary folder.
class TechnicalMachineService {
public:
    explicit TechnicalMachineService(std::chrono::milliseconds timeout = std::chrono::seconds(35))
        : timeout_(timeout) {}

    std::chrono::milliseconds timeout() const { return timeout_; }

    // The inventory of this machine. `onProgress` gets 2 "Iniciando inventário" before the script starts,
    // every progress line of the script (estimated) and 100 "Inventário concluído" after a successful
    // reading.
    //
    // Throws TechnicalMachineException with "Falha ao consultar o Windows: " and the trimmed standard error
    // when the script fails or answers nothing but error text, "O Windows não retornou o inventário técnico."
    // when it answers nothing at all, and "O Windows retornou um inventário incompleto: " with the cause when
    // the answer is not one JSON object or cannot be read. The runner's TimeoutException and
    // platform::ProcessStartError and the FileSystemError of the script file pass through unchanged; the
    // temporary folder is gone by then.
    //
    // With `cancelWith`, the script's process tree is killed as soon as that object is destroyed, and the scan
    // fails with CancelledError, reporting no further progress.
    QCoro::Task<TechnicalMachineReport> scan(TechnicalProgressCallback onProgress,
                                             QPointer<const QObject> cancelWith = {}) const;

    using Reader = std::function<QCoro::Task<TechnicalMachineReport>(TechnicalProgressCallback)>;
    // `scan` for one owner, who keeps the function: once its last copy is gone, the scans it started end at
    // once as above, so no script outlives the screen that asked for it.
    Reader reader() const;

    // The per-chunk progress reader of the technician scripts run from a file (see readProgressChunk).
    static void readProgress(const QString &chunk, const TechnicalProgressCallback &onProgress);

    // The machine inventory script, opened by its marker line "# vyn-script: machine-inventory".
    static const QString &inventoryScript();
    // Where the script is written for a run: a folder "vyn-core-technical-" and a random suffix, "scan.ps1".
    static ScriptFileLocation scriptLocation();

private:
    std::chrono::milliseconds timeout_;
};

} // namespace vyn
