#include "services/technician/driver_diagnostics_service.h"

#include "domain/errors.h"
#include "domain/json_reading.h"
#include "platform/process_tree.h"
#include "services/scan/script_error_text.h"
#include "services/technician/driver_scan_progress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace vyn {

namespace {

const QString onlineLine = QStringLiteral("$includeOnlineUpdates = $true");
const QString offlineLine = QStringLiteral("$includeOnlineUpdates = $false");

// Runs the driver script and feeds its standard error to one progress reader, which is finished (its last
// line read, its estimate stopped) before the result is returned or the failure passed on.
QCoro::Task<TechnicalProcessResult> runPowerShell(bool includeOnlineUpdates, std::chrono::milliseconds timeout,
                                                  std::chrono::milliseconds estimatePeriod,
                                                  TechnicalProgressCallback onProgress,
                                                  QPointer<const QObject> cancelWith) {
    // The reader lives in this frame, which outlasts the run; the arguments are named so that the awaited
    // expression holds no temporaries of its own.
    DriverScanProgressReader reader(std::move(onProgress), estimatePeriod);
    QString script = DriverDiagnosticsService::scriptFor(includeOnlineUpdates);
    std::function<void(const QString &)> onStderr = [&reader](const QString &chunk) { reader.read(chunk); };
    std::exception_ptr failure;
    TechnicalProcessResult result;
    try {
        result = co_await runEncodedScript(std::move(script), timeout, std::move(onStderr), std::move(cancelWith));
    } catch (...) {
        failure = std::current_exception();
    }
    reader.finish();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QJsonObject decodeRoot(const QString &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DriverDiagnosticsException(
            QStringLiteral("Não foi possível interpretar os dados de drivers do Windows."));
    return document.object();
}

DriverDiagnosticReport readReport(const QJsonObject &root, bool includeOnlineUpdates,
                                  const QDateTime &scannedAt) {
    DriverDiagnosticReport report;
    // One reference time for the order of the list and for every rule of the report, so that a driver at the
    // age limit cannot be sorted as old and listed as recent.
    report.drivers = DriverDiagnosticsService::parseDrivers(json::member(root, "drivers"), scannedAt);
    const QJsonValue queryError = json::member(root, "queryError");
    if (queryError.isObject()) {
        const QJsonObject failure = queryError.toObject();
        report.queryFailure = DriverQueryFailure{json::text(json::member(failure, "query")),
                                                 json::text(json::member(failure, "message"))};
    }
    if (report.drivers.isEmpty() && report.queryFailure)
        throw DriverDiagnosticsException(report.queryFailure->text());
    if (report.drivers.isEmpty())
        throw DriverDiagnosticsException(QStringLiteral("O Windows não retornou nenhum driver instalado."));
    if (const QString error = json::text(json::member(root, "updateError")); !error.isEmpty())
        report.updateError = error;
    report.availableUpdates = DriverDiagnosticsService::parseUpdates(json::member(root, "availableUpdates"));
    report.includeOnlineUpdates = includeOnlineUpdates;
    report.scannedAt = scannedAt;
    report.motherboardManufacturer = json::text(json::member(root, "motherboardManufacturer"));
    report.motherboardProduct = json::text(json::member(root, "motherboardProduct"));
    report.platformVendor = json::text(json::member(root, "platformVendor"));
    return report;
}

} // namespace

DriverDiagnosticsService::DriverDiagnosticsService(std::chrono::milliseconds timeout,
                                                   std::chrono::milliseconds estimatePeriod, Clock clock)
    : timeout_(timeout)
    , estimatePeriod_(estimatePeriod)
    , clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

QCoro::Task<DriverDiagnosticReport> DriverDiagnosticsService::scan(TechnicalProgressCallback onProgress,
                                                                   bool includeOnlineUpdates,
                                                                   QPointer<const QObject> cancelWith) const {
    // Copied before the first suspension: the service may be a temporary of the caller.
    const std::chrono::milliseconds timeout = timeout_;
    const std::chrono::milliseconds estimatePeriod = estimatePeriod_;
    const Clock clock = clock_;
    const TechnicalProgressCallback report = [onProgress =
                                                  std::move(onProgress)](const TechnicalScanProgress &value) {
        if (onProgress)
            onProgress(value);
    };

    report(TechnicalScanProgress{1, QStringLiteral("Iniciando análise de drivers"), false});
    TechnicalProcessResult result;
    try {
        result = co_await runPowerShell(includeOnlineUpdates, timeout, estimatePeriod, report, std::move(cancelWith));
    } catch (const TimeoutException &) {
        throw DriverDiagnosticsException(QStringLiteral("A consulta ao Windows Update ultrapassou 10 minutos."));
    } catch (const platform::ProcessStartError &error) {
        throw DriverDiagnosticsException(QStringLiteral("Não foi possível consultar os drivers: ") +
                                         error.message());
    }

    if (result.exitCode != 0) {
        const QString error = scriptErrorText(result.standardError);
        throw DriverDiagnosticsException(
            error.isEmpty() ? QStringLiteral("O Windows não concluiu a leitura dos drivers.") : error);
    }
    DriverDiagnosticReport driverReport =
        readReport(decodeRoot(result.standardOutput), includeOnlineUpdates, clock());
    report(TechnicalScanProgress{100, QStringLiteral("Análise de drivers concluída"), false});
    co_return driverReport;
}

QString DriverDiagnosticsService::scriptFor(bool includeOnlineUpdates) {
    QString script = driverScript();
    if (!includeOnlineUpdates) {
        const qsizetype at = script.indexOf(onlineLine);
        if (at >= 0)
            script.replace(at, onlineLine.size(), offlineLine);
    }
    return script;
}

QList<InstalledDriverInfo> DriverDiagnosticsService::parseDrivers(const QJsonValue &value,
                                                                  const QDateTime &reference) {
    if (!value.isArray())
        return {};
    struct Sorted {
        bool review;
        QString name;
        InstalledDriverInfo driver;
    };
    QList<Sorted> entries;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            continue;
        InstalledDriverInfo driver = InstalledDriverInfo::fromJson(element.toObject());
        if (driver.deviceName.isEmpty())
            continue;
        entries.append({driver.needsGeneralReview(reference), driver.deviceName.toLower(), std::move(driver)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Sorted &a, const Sorted &b) {
        if (a.review != b.review)
            return a.review;
        return a.name < b.name;
    });
    QList<InstalledDriverInfo> drivers;
    drivers.reserve(entries.size());
    for (Sorted &entry : entries)
        drivers.append(std::move(entry.driver));
    return drivers;
}

QList<AvailableDriverUpdate> DriverDiagnosticsService::parseUpdates(const QJsonValue &value) {
    if (!value.isArray())
        return {};
    QList<AvailableDriverUpdate> updates;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            continue;
        AvailableDriverUpdate update = AvailableDriverUpdate::fromJson(element.toObject());
        if (!update.title.isEmpty())
            updates.append(std::move(update));
    }
    return updates;
}

} // namespace vyn
