/*
 * Collects upgrade suggestions for a scanned PC from separate rules for memory, processor,
 * graphics, storage and motherboard, each reading only the inventory. Processor and graphics
 * suggestions can carry a percentage gain from benchmarkGain. That gain comes from finding the
 * detected and target models in the catalog through an exact folded match or the longest
 * containing one. The thresholds, texts and the two trailing integers of every suggestion are
 * fixed in the code.
 */
#include "services/analysis/upgrade_recommendation_service.h"

#include "data/component_catalog.h"
#include "services/analysis/catalog_name_match.h"

#include <cmath>
#include <optional>

namespace vyn {

namespace {

constexpr double bytesPerGib = 1073741824.0;

// Rounds to the nearest integer, so 15.6 GiB shows as "16".
QString wholeGib(double gib) {
    return QString::number(std::llround(gib));
}

// The catalog item a detected name stands for: an exact folded match first, else the longest containing one.
const ComponentSpec *catalogMatch(const QString &name, ComponentCategory category) {
    // The result is null only when neither lookup finds an item.
    const QString folded = foldPartName(name);
    const ComponentSpec *exact = exactCatalogMatch(folded, category);
    return exact != nullptr ? exact : longestCatalogMatch(folded, category);
}

// How much faster in percent the target model scores than the detected one; none when either is not in the
// catalog or the target is not faster.
std::optional<int> benchmarkGain(ComponentCategory category, const QString &detectedName,
                                 const QString &targetName) {
    const ComponentSpec *detected = catalogMatch(detectedName, category);
    const ComponentSpec *target = catalogMatch(targetName, category);
    // A zero or negative detected score returns none before it could be used as a divisor.
    if (detected == nullptr || target == nullptr || detected->benchmarkScore <= 0) {
        return std::nullopt;
    }
    // Example: a detected score of 20000 and a target of 23000 give (1.15 − 1) × 100 = 15. Equal
    // scores give 0, which returns none.
    const double gain = (static_cast<double>(target->benchmarkScore) / detected->benchmarkScore - 1) * 100;
    if (gain <= 0) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(gain));
}

std::optional<UpgradeRecommendation> memoryUpgrade(const HardwareInventory &inventory) {
    const double ramGib = static_cast<double>(inventory.memoryTotalBytes) / bytesPerGib;
    const QString category = QStringLiteral("Memória RAM");
    const QString current = wholeGib(ramGib) + QStringLiteral(" GB instalados");
    // The cut-offs are 15 and 31 GiB. 8 GiB gets the high-priority 16 GB kit, 15.8 GiB already
    // gets the optional 32 GB kit, and from 31 GiB on nothing is suggested. A zero byte count also
    // falls under 15 and is shown as "0 GB instalados".
    if (ramGib < 15) {
        return UpgradeRecommendation{
            category,
            QStringLiteral("Kit 16 GB em dual channel"),
            current,
            QStringLiteral(
                "Menos de 16 GB pode causar engasgos ao jogar com navegador, Discord e outros aplicativos "
                "abertos."),
            QStringLiteral(
                "Confirme se a placa-mãe usa DDR4 ou DDR5, a frequência suportada e prefira dois módulos "
                "iguais."),
            UpgradePriority::high,
            QStringLiteral("Menos travamentos"),
            std::nullopt,
            250,
            400,
        };
    }
    if (ramGib < 31) {
        return UpgradeRecommendation{
            category,
            QStringLiteral("Kit 32 GB em dual channel"),
            current,
            QStringLiteral(
                "32 GB dá folga para jogos pesados, criação de conteúdo, máquinas virtuais e multitarefa."),
            QStringLiteral("Confirme DDR4/DDR5 e o limite da placa-mãe. Um kit fechado reduz o risco de "
                           "incompatibilidade entre módulos."),
            UpgradePriority::optional,
            QStringLiteral("Mais folga para multitarefa"),
            std::nullopt,
            380,
            650,
        };
    }
    return std::nullopt;
}

std::optional<UpgradeRecommendation> processorUpgrade(const HardwareInventory &inventory) {
    const QString cpuText = inventory.cpuName.toLower();
    const QString category = QStringLiteral("Processador");
    // This test on the lower-case name comes before the core count. Any name containing "ryzen 5
    // 5500", including longer model strings that begin with it, gets this suggestion whatever its
    // core count.
    if (cpuText.contains(QLatin1String("ryzen 5 5500"))) {
        // The gain compares with the Ryzen 5 5600 alone. Without a gain, the text omits the
        // percentage.
        const std::optional<int> gain =
            benchmarkGain(ComponentCategory::cpu, inventory.cpuName, QStringLiteral("Ryzen 5 5600"));
        return UpgradeRecommendation{
            category,
            QStringLiteral("Ryzen 5 5600 ou Ryzen 7 5700X3D"),
            inventory.cpuName,
            gain ? QStringLiteral("O Ryzen 5 5600 entrega cerca de ") + QString::number(*gain) +
                       QStringLiteral(
                           "% a mais no índice do catálogo; o 5700X3D é um salto maior para jogos em AM4.")
                 : QStringLiteral(
                       "O Ryzen 5 5600 amplia o desempenho da plataforma; o 5700X3D é um salto maior para "
                       "jogos em AM4."),
            QStringLiteral(
                "A placa-mãe AM4 pode exigir atualização de BIOS. Confira também cooler, VRM e versão "
                "suportada no site do fabricante."),
            UpgradePriority::medium,
            QStringLiteral("Ganho no índice de CPU"),
            gain,
            900,
            2200,
        };
    }
    // Only 1–5 cores qualify, so a zero count and 6 or more both yield no suggestion.
    if (inventory.cpuCores >= 1 && inventory.cpuCores <= 5) {
        // The target only feeds the benchmark gain. A name containing "intel" compares with the
        // Core i5-12400F, and any other name with the Ryzen 5 5600.
        const QString target = cpuText.contains(QLatin1String("intel"))
                                   ? QStringLiteral("Intel Core i5-12400F")
                                   : QStringLiteral("Ryzen 5 5600");
        return UpgradeRecommendation{
            category,
            QStringLiteral("Processador moderno de 6 núcleos"),
            inventory.cpuName,
            QStringLiteral(
                "Menos de seis núcleos pode limitar jogos atuais, multitarefa e estabilidade dos FPS "
                "mínimos."),
            QStringLiteral(
                "Mudança de geração pode exigir placa-mãe e memória novas. Compare o custo da plataforma "
                "completa."),
            UpgradePriority::medium,
            QStringLiteral("Mais estabilidade nos FPS mínimos"),
            benchmarkGain(ComponentCategory::cpu, inventory.cpuName, target),
            800,
            1800,
        };
    }
    return std::nullopt;
}

std::optional<UpgradeRecommendation> graphicsUpgrade(const HardwareInventory &inventory) {
    const QString primaryGpu = inventory.primaryGpu();
    const QString gpuText = primaryGpu.toLower();
    // One gain against the RX 7600 is computed up front and attached to whichever suggestion is
    // returned. It is none when either name has no catalog item or the RX 7600 does not score
    // higher.
    const std::optional<int> gain =
        benchmarkGain(ComponentCategory::gpu, primaryGpu, QStringLiteral("Radeon RX 7600"));
    // A primary name containing "não identificada" counts as no dedicated card even if
    // hasDedicatedGpu reports one.
    const bool noDedicated =
        !inventory.hasDedicatedGpu() || gpuText.contains(QStringLiteral("não identificada"));
    bool oldCard = false;
    // These are substring tests, so "rx 5" takes any name containing "rx 5" followed by more
    // digits, and "gtx 10" takes every such GTX name.
    for (const char *word : {"gtx 10", "gtx 16", "rtx 20", "rtx 3050", "rx 4", "rx 5"}) {
        oldCard = oldCard || gpuText.contains(QLatin1String(word));
    }
    // Fills the fields that every graphics suggestion shares: the category, the detected name, the
    // gain and the fixed 1600 and 2400.
    const auto suggestion = [&](const QString &title, const QString &reason, const QString &caution,
                                UpgradePriority priority, const QString &benefit) {
        return UpgradeRecommendation{QStringLiteral("Placa de vídeo"),
                                     title,
                                     primaryGpu,
                                     reason,
                                     caution,
                                     priority,
                                     benefit,
                                     gain,
                                     1600,
                                     2400};
    };
    // Branches are tried in order: no dedicated card, then an older family, then RX 6600. A name
    // matching none of them gets no suggestion.
    if (noDedicated) {
        return suggestion(
            QStringLiteral("Radeon RX 7600 ou GeForce RTX 4060"),
            QStringLiteral("Uma GPU dedicada é o maior salto gráfico para quem usa vídeo integrado e "
                           "quer jogar em 1080p."),
            QStringLiteral("Confira fonte, conector PCIe, espaço do gabinete e se a placa-mãe possui "
                           "slot PCIe x16."),
            UpgradePriority::high, QStringLiteral("Salto gráfico em 1080p"));
    }
    if (oldCard) {
        return suggestion(
            QStringLiteral("Radeon RX 7600 ou GeForce RTX 4060"),
            QStringLiteral("Essas opções atuais oferecem melhor desempenho em 1080p e recursos de vídeo "
                           "mais novos."),
            QStringLiteral("Meça o gabinete e confira potência real, qualidade e conectores da fonte. O "
                           "número de watts sozinho não basta."),
            UpgradePriority::medium, QStringLiteral("Ganho no índice gráfico"));
    }
    // "rx 6600 xt" also contains "rx 6600", so it gets this optional suggestion too.
    if (gpuText.contains(QLatin1String("rx 6600"))) {
        return suggestion(
            QStringLiteral("RX 7600 ou RTX 4060"),
            gain ? QStringLiteral("A RX 7600 fica cerca de ") + QString::number(*gain) +
                       QStringLiteral("% acima da RX 6600 no índice do catálogo.")
                 : QStringLiteral("A RX 7600 é a evolução direta considerada pelo catálogo para jogos "
                                  "em 1080p."),
            QStringLiteral("Confira dimensões, conectores e fonte de qualidade. Para uma troca "
                           "perceptível, compare também modelos acima desta faixa."),
            UpgradePriority::optional, QStringLiteral("Ganho no índice gráfico"));
    }
    return std::nullopt;
}

bool hasSsd(const HardwareInventory &inventory) {
    // A device counts if its media type contains "ssd" or its bus type contains "nvme". The disk
    // names are then searched for the same words, and empty lists give false.
    for (const StorageDevice &device : inventory.storageDevices) {
        if (device.mediaType.toLower().contains(QLatin1String("ssd")) ||
            device.busType.toLower().contains(QLatin1String("nvme"))) {
            return true;
        }
    }
    for (const QString &name : inventory.diskNames) {
        const QString lower = name.toLower();
        if (lower.contains(QLatin1String("ssd")) || lower.contains(QLatin1String("nvme"))) {
            return true;
        }
    }
    return false;
}

// Always returns one of three suggestions, tried in order: low free space on the system drive,
// then no SSD found, else more capacity.
UpgradeRecommendation storageUpgrade(const HardwareInventory &inventory) {
    const std::optional<StorageDevice> system = inventory.systemStorage();
    const qint64 totalBytes = inventory.systemDriveTotalBytes;
    // share is 0 when the drive size is unknown and also when nothing is free, and either way the
    // low-space branch is skipped because it needs share above 0. Example: 40 GiB free of 476 GiB
    // gives 0.084, which is under 0.15.
    const double share =
        totalBytes > 0 ? static_cast<double>(inventory.systemDriveFreeBytes) / static_cast<double>(totalBytes)
                       : 0;
    const QString freeGib = wholeGib(static_cast<double>(inventory.systemDriveFreeBytes) / bytesPerGib);
    const QString sizeGib = wholeGib(static_cast<double>(totalBytes) / bytesPerGib);
    // Empty when no system device is known. Each branch then builds its text from the drive sizes
    // or the disk names instead.
    const QString deviceText = system ? system->name + QStringLiteral(" · ") + system->displayCapacity() +
                                            QStringLiteral(" · ") + system->technologyLabel()
                                      : QString();
    const QString category = QStringLiteral("Armazenamento");

    if (share > 0 && share < 0.15) {
        return UpgradeRecommendation{
            category,
            QStringLiteral("SSD NVMe de 1 TB"),
            system ? deviceText + QStringLiteral(" · ") + freeGib + QStringLiteral(" GB livres")
                   : sizeGib + QStringLiteral(" GB · ") + freeGib + QStringLiteral(" GB livres"),
            QStringLiteral(
                "A unidade do sistema tem menos de 15% livre, o que reduz a folga para atualizações, cache "
                "e jogos."),
            QStringLiteral("Confirme se há slot M.2 NVMe livre e qual geração PCIe a placa-mãe suporta."),
            UpgradePriority::medium,
            QStringLiteral("Mais espaço e agilidade"),
            std::nullopt,
            350,
            650,
        };
    }
    // Requires at least one disk name. With no names the capacity suggestion is returned even
    // though no SSD was seen.
    if (!hasSsd(inventory) && !inventory.diskNames.isEmpty()) {
        return UpgradeRecommendation{
            category,
            QStringLiteral("SSD NVMe ou SATA de 1 TB"),
            system ? deviceText : inventory.diskNames.first(),
            QStringLiteral(
                "Nenhum SSD foi identificado. Instalar o Windows e os jogos em SSD reduz bastante os tempos "
                "de carregamento."),
            QStringLiteral(
                "Prefira NVMe se houver slot M.2; caso contrário, um SSD SATA de 2,5 polegadas ainda é uma "
                "ótima melhoria."),
            UpgradePriority::high,
            QStringLiteral("Carregamento mais rápido"),
            std::nullopt,
            350,
            650,
        };
    }
    // The system device's size is preferred over the drive total. Example: a 2 TB drive holds
    // about 1863 GiB, at least 1500, so a 4 TB SSD with 1300 and 2600 is suggested. A 1 TB drive
    // (about 931 GiB) gets 2 TB with 550 and 1200.
    const double capacityGib = static_cast<double>(system ? system->sizeBytes : totalBytes) / bytesPerGib;
    const bool fourTerabytes = capacityGib >= 1500;
    return UpgradeRecommendation{
        category,
        QStringLiteral("SSD de ") + (fourTerabytes ? QStringLiteral("4 TB") : QStringLiteral("2 TB")) +
            QStringLiteral(" para mais capacidade"),
        system ? deviceText : sizeGib + QStringLiteral(" GB instalados"),
        QStringLiteral("Uma unidade maior permite manter mais jogos e arquivos sem substituir o SSD atual."),
        QStringLiteral(
            "O app mostrará opções NVMe e SATA. Confirme se existe slot M.2 livre ou uma porta SATA "
            "disponível."),
        UpgradePriority::optional,
        QStringLiteral("Mais capacidade"),
        std::nullopt,
        fourTerabytes ? 1300 : 550,
        fourTerabytes ? 2600 : 1200,
    };
}

// Always produced whatever the inventory holds. Only the current-part text depends on it, and an
// empty board name gets a placeholder.
UpgradeRecommendation motherboardUpgrade(const HardwareInventory &inventory) {
    return UpgradeRecommendation{
        QStringLiteral("Placa-mãe"),
        QStringLiteral("Placa-mãe compatível ou kit com processador"),
        inventory.motherboard.isEmpty() ? QStringLiteral("Placa-mãe não identificada")
                                        : inventory.motherboard,
        QStringLiteral(
            "Uma nova placa-mãe pode liberar processadores mais recentes, mais slots de memória, M.2 e "
            "conexões modernas."),
        QStringLiteral(
            "No kit, processador e placa-mãe são combinados pelo socket. Confirme BIOS, DDR4/DDR5, "
            "gabinete e conectores antes da compra."),
        UpgradePriority::optional,
        QStringLiteral("Plataforma atualizada"),
        std::nullopt,
        500,
        2600,
    };
}

} // namespace

// The memory, processor and graphics rules each add at most one entry, in that order, and storage
// and motherboard always add one each, so the list holds two to five suggestions.
QList<UpgradeRecommendation>
UpgradeRecommendationService::evaluate(const HardwareInventory &inventory) const {
    QList<UpgradeRecommendation> recommendations;
    // The three rule functions share one signature, so the braced list holds function pointers.
    // Each optional result is moved into the list when present.
    for (const auto &group : {memoryUpgrade, processorUpgrade, graphicsUpgrade}) {
        if (std::optional<UpgradeRecommendation> suggestion = group(inventory)) {
            recommendations.append(std::move(*suggestion));
        }
    }
    recommendations.append(storageUpgrade(inventory));
    recommendations.append(motherboardUpgrade(inventory));
    return recommendations;
}

} // namespace vyn
