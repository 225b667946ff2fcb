#include "services/analysis/compatibility_service.h"

#include "services/analysis/motherboard_platform_service.h"

#include <QRegularExpression>

#include <optional>

namespace vyn {

namespace {

// The socket named in a family label ("AM4", "LGA2011-3", "AM3+"), or the empty text.
QString socketOf(const QString &family) {
    static const QRegularExpression socket(QStringLiteral("AM3\\+|AM4|AM5|LGA\\d+(?:-3)?"),
                                           QRegularExpression::CaseInsensitiveOption);
    return socket.match(family).captured(0).toUpper();
}

// The memory generation a family label implies, or none.
std::optional<QString> memoryOf(const QString &family) {
    const QString text = family.toUpper();
    const bool ddr3 = text.contains(QLatin1String("DDR3"));
    const bool ddr4 = text.contains(QLatin1String("DDR4"));
    const bool ddr5 = text.contains(QLatin1String("DDR5"));
    if (ddr5 && !ddr4) {
        return QStringLiteral("DDR5");
    }
    if (ddr4 && !ddr3) {
        return QStringLiteral("DDR4");
    }
    if (ddr3 && !ddr4) {
        return QStringLiteral("DDR3");
    }
    if (text.contains(QLatin1String("AM4"))) {
        return QStringLiteral("DDR4");
    }
    if (text.contains(QLatin1String("AM5"))) {
        return QStringLiteral("DDR5");
    }
    return std::nullopt;
}

// The recommended power supply in watts of a graphics card, or none.
std::optional<int> watts(const ComponentSpec &spec) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    for (const ComponentMetric &metric : spec.metrics) {
        if (!metric.label.toUpper().contains(QLatin1String("FONTE RECOMENDADA"))) {
            continue;
        }
        const QRegularExpressionMatch match = digits.match(metric.value);
        bool ok = false;
        const int value = match.captured(0).toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
    return std::nullopt;
}

QList<CompatibilityCheck> cpuChecks(const HardwareInventory &inventory, const ComponentSpec &spec) {
    static const CompatibilityCheck cooler{
        QStringLiteral("Cooler e VRM"),
        QStringLiteral("TDP não garante temperatura. Confirme cooler, fixação e capacidade do VRM."),
        CompatibilityLevel::warning};
    static const CompatibilityCheck unknownSocket{
        QStringLiteral("Socket"), QStringLiteral("Não foi possível confirmar o socket automaticamente."),
        CompatibilityLevel::unknown};
    static const CompatibilityCheck unknownMemory{QStringLiteral("Memória"),
                                                  QStringLiteral("Confirme DDR4/DDR5 na ficha da placa-mãe."),
                                                  CompatibilityLevel::unknown};

    QList<CompatibilityCheck> checks;
    checks.reserve(5);

    const QString socket = socketOf(spec.family);
    const QString detected = inventory.cpuSocket.toUpper().remove(u' ');
    if (socket.isEmpty() || detected.isEmpty()) {
        checks << unknownSocket;
    } else if (detected.contains(socket)) {
        checks << CompatibilityCheck{QStringLiteral("Socket"),
                                     socket + QStringLiteral(" corresponde ao socket detectado."),
                                     CompatibilityLevel::compatible};
    } else {
        checks << CompatibilityCheck{QStringLiteral("Socket"),
                                     QStringLiteral("A placa atual indica ") + inventory.cpuSocket +
                                         QStringLiteral("; ") + socket +
                                         QStringLiteral(" exige outra placa-mãe."),
                                     CompatibilityLevel::blocked};
    }

    checks << MotherboardPlatformService().evaluateCpu(inventory, spec);

    const std::optional<QString> memory = memoryOf(spec.family);
    const QString installed = inventory.memoryType.toUpper();
    const QString memoryTitle = QStringLiteral("Memória");
    if (!memory) {
        checks << unknownMemory;
    } else if (installed.isEmpty()) {
        checks << CompatibilityCheck{
            memoryTitle, *memory + QStringLiteral(" é necessário; o tipo instalado não foi lido."),
            CompatibilityLevel::unknown};
    } else if (installed == *memory) {
        checks << CompatibilityCheck{memoryTitle,
                                     *memory + QStringLiteral(" detectada e compatível com a plataforma."),
                                     CompatibilityLevel::compatible};
    } else {
        checks << CompatibilityCheck{memoryTitle,
                                     QStringLiteral("O alvo usa ") + *memory +
                                         QStringLiteral(", mas o PC possui ") + installed +
                                         QStringLiteral("."),
                                     CompatibilityLevel::blocked};
    }

    checks << CompatibilityCheck{
        QStringLiteral("BIOS"),
        inventory.biosVersion.isEmpty()
            ? QStringLiteral("Versão não identificada; consulte a lista de CPUs da placa-mãe.")
            : QStringLiteral("BIOS ") + inventory.biosVersion +
                  QStringLiteral(": confirme suporte ao modelo no fabricante."),
        CompatibilityLevel::warning};
    checks << cooler;
    return checks;
}

QList<CompatibilityCheck> gpuChecks(const HardwareInventory &inventory, const ComponentSpec &spec) {
    static const CompatibilityCheck unknownSlot{
        QStringLiteral("Slot PCI Express"),
        QStringLiteral("Placa-mãe não identificada; confirme um slot PCIe x16 livre."),
        CompatibilityLevel::unknown};
    static const CompatibilityCheck caseRoom{
        QStringLiteral("Espaço no gabinete"),
        QStringLiteral("Informe o limite do gabinete e o comprimento da placa escolhida."),
        CompatibilityLevel::unknown};
    static const CompatibilityCheck connectors{
        QStringLiteral("Conectores e espessura"),
        QStringLiteral("Confira conectores PCIe/12V-2x6, quantidade de slots e espaço para cabos."),
        CompatibilityLevel::warning};

    QList<CompatibilityCheck> checks;
    checks.reserve(4);
    if (inventory.motherboard.isEmpty()) {
        checks << unknownSlot;
    } else {
        checks << CompatibilityCheck{QStringLiteral("Slot PCI Express"),
                                     inventory.motherboard +
                                         QStringLiteral(": confirme um slot PCIe x16 livre."),
                                     CompatibilityLevel::compatible};
    }
    const std::optional<int> supply = watts(spec);
    checks << CompatibilityCheck{QStringLiteral("Fonte"),
                                 supply ? QStringLiteral("Informe a fonte. A referência do fabricante é ") +
                                              QString::number(*supply) + QStringLiteral(" W.")
                                        : QStringLiteral("Consulte a recomendação do fabricante da placa."),
                                 CompatibilityLevel::unknown};
    checks << caseRoom << connectors;
    return checks;
}

} // namespace

CompatibilityReport CompatibilityService::evaluate(const HardwareInventory &inventory,
                                                   const ComponentSpec &spec) const {
    return CompatibilityReport{spec.category == ComponentCategory::cpu ? cpuChecks(inventory, spec)
                                                                       : gpuChecks(inventory, spec)};
}

} // namespace vyn
