#include "domain/pc_build.h"

namespace vyn {

QString PcBuildBlueprint::graphicsLabel() const {
    return graphicsStrategy == PcGraphicsStrategy::integrated
               ? QStringLiteral("Vídeo integrado · sem placa de vídeo")
               : QStringLiteral("CPU + placa de vídeo dedicada");
}

double PcBuildPlan::projectedTotal() const {
    double total = 0.0;
    for (const PcBuildPartResult &part : parts)
        total += part.offer ? part.offer->price : part.reservedAmount;
    return total;
}

double PcBuildPlan::totalFound() const {
    double total = 0.0;
    for (const PcBuildPartResult &part : parts)
        if (part.offer)
            total += part.offer->price;
    return total;
}

int PcBuildPlan::missingPrices() const {
    int missing = 0;
    for (const PcBuildPartResult &part : parts)
        if (!part.offer)
            ++missing;
    return missing;
}

const char *PcBuildSearchCancelled::what() const noexcept {
    return "Pesquisa de montagem cancelada.";
}

QString PcBuildSearchCancelled::text() {
    return QStringLiteral("Pesquisa de montagem cancelada.");
}

} // namespace vyn
