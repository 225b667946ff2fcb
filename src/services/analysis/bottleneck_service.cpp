#include "services/analysis/bottleneck_service.h"

#include <cmath>

namespace vyn {

namespace {

constexpr double bytesPerGib = 1073741824.0;

} // namespace

BottleneckReport BottleneckService::analyze(const HardwareInventory &inventory) const {
    static const BottleneckReport noBottleneck{
        QStringLiteral("Nenhum gargalo evidente em repouso"),
        QStringLiteral("A abertura não mostrou pressão crítica. Uma medição durante o jogo é necessária para "
                       "confirmar gargalo entre CPU e GPU."),
        BottleneckSeverity::balanced, QStringLiteral("AMOSTRA INICIAL")};

    const qint64 driveSize = inventory.systemDriveTotalBytes;
    if (driveSize > 0 &&
        static_cast<double>(inventory.systemDriveFreeBytes) / static_cast<double>(driveSize) < 0.10) {
        const qint64 freeGib =
            std::llround(static_cast<double>(inventory.systemDriveFreeBytes) / bytesPerGib);
        return {QStringLiteral("Armazenamento sob pressão"),
                QStringLiteral("O disco do Windows tem menos de 10% livre. Limpar temporários pode recuperar "
                               "desempenho e espaço para atualizações."),
                BottleneckSeverity::critical, QString::number(freeGib) + QStringLiteral(" GB livres")};
    }
    if (inventory.memoryUsedPercent >= 85 ||
        static_cast<double>(inventory.memoryTotalBytes) / bytesPerGib < 8) {
        return {
            QStringLiteral("Memória é o limite mais provável"),
            QStringLiteral("A RAM está muito ocupada ou a capacidade instalada é baixa. Feche aplicativos "
                           "pesados e considere expansão."),
            BottleneckSeverity::critical,
            QString::number(inventory.memoryUsedPercent) + QStringLiteral("% em uso")};
    }
    if (inventory.diskLoadPercent >= 90 || inventory.diskQueueLength >= 2) {
        return {
            QStringLiteral("Disco ocupado neste momento"),
            QStringLiteral("A unidade do sistema está com atividade alta. Aguarde tarefas em segundo plano e "
                           "revise a limpeza segura."),
            BottleneckSeverity::attention,
            QString::number(inventory.diskLoadPercent) + QStringLiteral("% · fila ") +
                QString::number(inventory.diskQueueLength, 'f', 1)};
    }
    if (inventory.cpuLoadPercent >= 90 && inventory.gpuLoadPercent < 80) {
        return {
            QStringLiteral("CPU sob maior pressão"),
            QStringLiteral("A amostra inicial encontrou carga alta no processador. Para confirmar gargalo em "
                           "jogo, meça novamente durante a partida."),
            BottleneckSeverity::attention,
            QString::number(inventory.cpuLoadPercent) + QStringLiteral("% CPU")};
    }
    if (inventory.gpuLoadPercent >= 95 && inventory.cpuLoadPercent < 85) {
        return {
            QStringLiteral("GPU no limite da amostra"),
            QStringLiteral("A placa de vídeo estava próxima de 100%. Isso pode ser normal em jogos; reduza "
                           "qualidade ou resolução para testar."),
            BottleneckSeverity::attention,
            QString::number(inventory.gpuLoadPercent) + QStringLiteral("% GPU")};
    }
    return noBottleneck;
}

} // namespace vyn
