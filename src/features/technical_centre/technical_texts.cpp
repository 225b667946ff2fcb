#include "features/technical_centre/technical_texts.h"

#include "domain/hardware_inventory.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

QString whole(double value) {
    return QString::number(std::round(value), 'f', 0);
}

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

} // namespace

void storeWorkbenchResult(WorkbenchResults &results, const QString &key, TechnicianOperationResult result) {
    for (auto &entry : results) {
        if (entry.first == key) {
            entry.second = std::move(result);
            return;
        }
    }
    results.append({key, std::move(result)});
}

const TechnicianOperationResult *findWorkbenchResult(const WorkbenchResults &results, const QString &key) {
    for (const auto &entry : results)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

QString workbenchDuration(std::chrono::milliseconds duration) {
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const qint64 minutes = seconds / 60;
    if (minutes == 0)
        return QString::number(seconds) + QLatin1Char('s');
    return QStringLiteral("%1min %2s").arg(minutes).arg(seconds % 60);
}

QString workbenchOperationName(const QString &key) {
    if (key.startsWith(QLatin1String("disk-scan")))
        return QStringLiteral("scan do volume");
    if (key.startsWith(QLatin1String("disk-read")))
        return QStringLiteral("teste de leitura");
    if (key == QLatin1String("memory-quick"))
        return QStringLiteral("teste rápido de memória");
    if (key == QLatin1String("security-quick"))
        return QStringLiteral("verificação de ameaças");
    if (key == QLatin1String("network"))
        return QStringLiteral("diagnóstico de rede");
    return QStringLiteral("diagnóstico");
}

QString workbenchBadgeText(TechnicianDiagnosticStatus status) {
    if (status == TechnicianDiagnosticStatus::unavailable)
        return QStringLiteral("NÃO TESTADO");
    return workbenchReportStatusWord(status);
}

QString workbenchReportStatusWord(TechnicianDiagnosticStatus status) {
    switch (status) {
    case TechnicianDiagnosticStatus::healthy:
        return QStringLiteral("OK");
    case TechnicianDiagnosticStatus::attention:
        return QStringLiteral("ATENÇÃO");
    case TechnicianDiagnosticStatus::critical:
        return QStringLiteral("CRÍTICO");
    case TechnicianDiagnosticStatus::unavailable:
        break;
    }
    return QStringLiteral("INDISPONÍVEL");
}

QString workbenchProgressLine(int percent, bool estimated, const QString &stage) {
    return QString::number(percent) + QLatin1Char('%') + (estimated ? QStringLiteral(" estimado") : QString()) +
           QStringLiteral(" · ") + stage;
}

TechnicianDiagnosticStatus memoryStatus(const TechnicianMemorySnapshot &memory) {
    if (!memory.lastTestFound)
        return TechnicianDiagnosticStatus::unavailable;
    if (!memory.badPages)
        return TechnicianDiagnosticStatus::attention;
    return *memory.badPages == 0 ? TechnicianDiagnosticStatus::healthy : TechnicianDiagnosticStatus::critical;
}

TechnicianDiagnosticStatus protectionStatus(const TechnicianSecuritySnapshot &security) {
    if (security.activeThreats > 0)
        return TechnicianDiagnosticStatus::critical;
    if (!security.defenderAvailable)
        return TechnicianDiagnosticStatus::unavailable;
    if (!security.antivirusEnabled || !security.realTimeProtectionEnabled || !security.behaviorMonitorEnabled)
        return TechnicianDiagnosticStatus::attention;
    return security.signatureAgeDays.value_or(999) <= 7 ? TechnicianDiagnosticStatus::healthy
                                                        : TechnicianDiagnosticStatus::attention;
}

int stabilitySignals(const TechnicalStabilitySummary &stability) {
    return stability.eventCount();
}

QString freeShareText(const TechnicianVolume &volume) {
    if (volume.sizeBytes <= 0)
        return QStringLiteral("—");
    return QString::number(double(volume.freeBytes) / double(volume.sizeBytes) * 100, 'f', 0);
}

QString workbenchReportText(const TechnicianToolkitReport &report, const WorkbenchResults &results) {
    QStringList lines;
    lines << QStringLiteral("VYN CORE · LAUDO DA BANCADA")
          << QStringLiteral("Coletado em: ") + report.collectedAt.localText();

    const TechnicianMemorySnapshot &memory = report.memory;
    lines << QString() << QStringLiteral("[MEMÓRIA]")
          << memorySizeText(memory.totalBytes) + QStringLiteral(" · %1 módulo(s)").arg(memory.moduleCount);
    if (!memory.lastTestFound) {
        lines << QStringLiteral("Teste completo anterior: não encontrado");
    } else {
        lines << QStringLiteral("Último teste completo: ") +
                     (memory.lastTestAt ? memory.lastTestAt->localText() : QStringLiteral("data não informada")) +
                     QStringLiteral(" · páginas ruins ") +
                     (memory.badPages ? QString::number(*memory.badPages) : QStringLiteral("não informado"));
    }

    const TechnicianSecuritySnapshot &security = report.security;
    lines << QString() << QStringLiteral("[PROTEÇÃO]")
          << QStringLiteral("Provedores: ") +
                 (security.providers.isEmpty() ? QStringLiteral("não informados")
                                               : security.providers.join(QStringLiteral(", ")))
          << QStringLiteral("Tempo real: ") +
                 (security.realTimeProtectionEnabled ? QStringLiteral("ativo") : QStringLiteral("inativo")) +
                 QStringLiteral(" · assinaturas: ") +
                 (security.signatureAgeDays ? QString::number(*security.signatureAgeDays)
                                            : QStringLiteral("não informado")) +
                 QStringLiteral(" dia(s) · ameaças ativas: ") + QString::number(security.activeThreats);

    lines << QString() << QStringLiteral("[VOLUMES]");
    for (const TechnicianVolume &volume : report.volumes)
        lines << volume.driveLetter + QStringLiteral(" · ") + volume.fileSystem + QStringLiteral(" · ") +
                     bytesLabel(volume.sizeBytes) + QStringLiteral(" · ") + freeShareText(volume) +
                     QStringLiteral("% livre");

    lines << QString() << QStringLiteral("[REDE]");
    for (const TechnicianNetworkAdapter &adapter : report.networkAdapters)
        lines << adapter.name + QStringLiteral(" · ") +
                     linkSpeedText(adapter.speedMbps) + QStringLiteral(" · gateway ") + adapter.gateway.join(QStringLiteral(", ")) +
                     QStringLiteral(" · DNS ") + adapter.dnsServers.join(QStringLiteral(", "));

    lines << QString() << QStringLiteral("[FABRICANTE]")
          << report.manufacturer.manufacturer + QStringLiteral(" · ") + report.manufacturer.model;

    if (!results.isEmpty()) {
        lines << QString() << QStringLiteral("[TESTES EXECUTADOS]");
        for (const auto &[key, result] : results) {
            lines << result.title + QStringLiteral(" · ") + workbenchReportStatusWord(result.status) +
                         QStringLiteral(" · ") + result.summary;
            for (const auto &[label, value] : result.metrics)
                lines << QStringLiteral("  ") + label + QStringLiteral(": ") + value;
        }
    }

    QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString linkSpeedText(std::optional<double> speedMbps) {
    return speedMbps ? QString::number(*speedMbps, 'f', 0) + QStringLiteral(" Mbps")
                     : QStringLiteral("velocidade não informada");
}

QString percentText(std::optional<double> value) {
    return value ? whole(*value) + QLatin1Char('%') : QStringLiteral("INDISPONÍVEL");
}

QString temperatureText(std::optional<double> value) {
    return value ? whole(*value) + QStringLiteral(" °C") : QStringLiteral("—");
}

QString mhzText(std::optional<double> value) {
    return value ? whole(*value) + QStringLiteral(" MHz") : QStringLiteral("INDISPONÍVEL");
}

QString wattsText(std::optional<double> power, std::optional<double> limit) {
    if (!power)
        return QStringLiteral("INDISPONÍVEL");
    if (!limit)
        return oneDecimal(*power) + QStringLiteral(" W");
    return oneDecimal(*power) + QStringLiteral(" / ") + whole(*limit) + QStringLiteral(" W");
}

QString vramText(std::optional<double> used, std::optional<double> total) {
    if (!used)
        return QStringLiteral("INDISPONÍVEL");
    if (!total)
        return whole(*used) + QStringLiteral(" MB");
    return whole(*used) + QStringLiteral(" / ") + whole(*total) + QStringLiteral(" MB");
}

QString powerSourceText(std::optional<bool> onBattery) {
    if (!onBattery)
        return QStringLiteral("NÃO INFORMADA");
    return *onBattery ? QStringLiteral("BATERIA") : QStringLiteral("REDE ELÉTRICA");
}

namespace {

// What a sensor type's table gives the type (matched without regard to case), else `otherwise`.
QString forSensorType(const QList<std::pair<QString, QString>> &table, const QString &type, const QString &otherwise) {
    const QString lower = type.toLower();
    for (const auto &[name, text] : table)
        if (name == lower)
            return text;
    return otherwise;
}

} // namespace

QString sensorValueText(const HardwareSensorReading &reading) {
    static const QList<std::pair<QString, QString>> units = {
        {QStringLiteral("temperature"), QStringLiteral("°C")}, {QStringLiteral("load"), QStringLiteral("%")},
        {QStringLiteral("clock"), QStringLiteral("MHz")},      {QStringLiteral("fan"), QStringLiteral("RPM")},
        {QStringLiteral("power"), QStringLiteral("W")},        {QStringLiteral("voltage"), QStringLiteral("V")},
        {QStringLiteral("data"), QStringLiteral("GB")},        {QStringLiteral("smalldata"), QStringLiteral("MB")},
        {QStringLiteral("throughput"), QStringLiteral("B/s")}};
    QString text = oneDecimal(reading.value) + QLatin1Char(' ') + forSensorType(units, reading.type, QString());
    if (reading.minimum || reading.maximum) {
        const auto part = [](std::optional<double> value) {
            return value ? oneDecimal(*value) : QStringLiteral("—");
        };
        text += QStringLiteral(" · mín ") + part(reading.minimum) + QStringLiteral(" · máx ") + part(reading.maximum);
    }
    return text.trimmed();
}

QString sensorTypeText(const QString &type) {
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("temperature"), QStringLiteral("Temperatura")}, {QStringLiteral("load"), QStringLiteral("Carga")},
        {QStringLiteral("clock"), QStringLiteral("Clock")},             {QStringLiteral("fan"), QStringLiteral("Ventoinha")},
        {QStringLiteral("power"), QStringLiteral("Potência")},          {QStringLiteral("voltage"), QStringLiteral("Tensão")},
        {QStringLiteral("data"), QStringLiteral("Dados")},              {QStringLiteral("smalldata"), QStringLiteral("Dados")},
        {QStringLiteral("throughput"), QStringLiteral("Transferência")}};
    return forSensorType(names, type, type);
}

QString temperatureSourceText(const StressSensorSnapshot &snapshot) {
    QStringList sources;
    for (const std::optional<QString> &source : {snapshot.cpuTemperatureSource, snapshot.gpuTemperatureSource})
        if (source && !source->isEmpty() && !sources.contains(*source))
            sources << *source;
    if (sources.isEmpty())
        return QStringLiteral("não publicadas pelo hardware");
    return QStringLiteral("via ") + sources.join(QStringLiteral(" + "));
}

QString clockText(const QDateTime &time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString localDateTimeText(const TechnicalInstant &instant) {
    return instant.toLocalDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString localDateMinuteText(const TechnicalInstant &instant) {
    return instant.toLocalDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QList<QPointF> sparklinePoints(const QList<double> &values, double width, double height) {
    QList<QPointF> points;
    const qsizetype n = values.size();
    if (n < 2 || width <= 0 || height <= 0)
        return points;
    double lo = *std::min_element(values.begin(), values.end());
    double hi = *std::max_element(values.begin(), values.end());
    if (hi - lo < 0.01) {
        lo -= 1;
        hi += 1;
    }
    for (qsizetype i = 0; i < n; ++i)
        points.append({double(i) / double(n - 1) * width, height - (values[i] - lo) / (hi - lo) * (height - 2) - 1});
    return points;
}

} // namespace vyn
