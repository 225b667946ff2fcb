#pragma once

#include "domain/driver_diagnostic_report.h"
#include "services/technician/technician_exception.h"
#include "services/technician/technician_script_protocol.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace vyn {

// A driver scan that failed.
class DriverDiagnosticsException : public TechnicianException {
public:
    using TechnicianException::TechnicianException;
};

// Takes stock of every device driver of the PC in one run of the driver script, handed to PowerShell as an
// encoded command: the signed-driver records, the devices with a problem code (also those without driver),
// the board's maker and model, the processor's maker and, with the online lookup, the driver packages the
// Windows Update Agent offers. No state: several scans may run at once, each with its own progress.
class DriverDiagnosticsService {
public:
    // The local clock a scan is dated by.
    using Clock = std::function<QDateTime()>;

    // `timeout` bounds the whole script run (600 s in the program); `estimatePeriod` is the step of the
    // progress estimate while Windows Update is searched (2 s); an empty `clock` reads the system's.
    explicit DriverDiagnosticsService(std::chrono::milliseconds timeout = std::chrono::seconds(600),
                                      std::chrono::milliseconds estimatePeriod = std::chrono::seconds(2),
                                      Clock clock = {});

    std::chrono::milliseconds timeout() const { return timeout_; }
    std::chrono::milliseconds estimatePeriod() const { return estimatePeriod_; }

    // The drivers of this machine, judged by the rules of DriverDiagnosticReport; the Windows Update
    // catalogue is searched only with `includeOnlineUpdates`. `onProgress` gets 1 "Iniciando análise de
    // drivers", the script's progress (rising only, estimated steps while Windows Update is searched, see
    // DriverScanProgressReader) and 100 "Análise de drivers concluída" once the report exists; nothing after
    // the scan has ended.
    //
    // Throws DriverDiagnosticsException with the trimmed standard error of a failed script ("O Windows não
    // concluiu a leitura dos drivers." when it wrote none), "Não foi possível interpretar os dados de drivers
    // do Windows." for an answer that is not one JSON object, "O Windows não retornou nenhum driver
    // instalado." when no driver has a name, "A consulta ao Windows Update ultrapassou 10 minutos." when the
    // run outlives `timeout`, and "Não foi possível consultar os drivers: " with the cause when PowerShell
    // cannot be started. Other failures of the runner pass unchanged. A failed Windows Update search is no
    // failure: the report carries its message in `updateError`.
    //
    // With `cancelWith`, the script's process tree is killed as soon as that object is destroyed, and the scan
    // fails with CancelledError.
    QCoro::Task<DriverDiagnosticReport> scan(TechnicalProgressCallback onProgress,
                                             bool includeOnlineUpdates = true,
                                             QPointer<const QObject> cancelWith = {}) const;

    // The driver script, opened by its marker line "# vyn-script: driver-diagnostics"; it holds the line
    // "$includeOnlineUpdates = $true" once.
    static const QString &driverScript();
    // The script as it is run: without the online lookup, that line reads "$includeOnlineUpdates = $false".
    static QString scriptFor(bool includeOnlineUpdates);

    // The driver entries of an answer (not a list: none), those without device name dropped, the drivers
    // that need a review at `reference` first, then by lower-cased device name.
    static QList<InstalledDriverInfo> parseDrivers(const QJsonValue &value, const QDateTime &reference);
    // The update entries of an answer in search order (not a list: none), those without title dropped.
    static QList<AvailableDriverUpdate> parseUpdates(const QJsonValue &value);

private:
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds estimatePeriod_;
    Clock clock_;
};

} // namespace vyn
