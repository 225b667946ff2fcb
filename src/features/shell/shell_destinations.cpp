/*
 * Keeps the navigation table, built once on first call and listed in destination-number order, the
 * tools group ahead of the technician group. Both navigation bars walk this list and pass each
 * position to their select callback as the destination number, so reordering entries renumbers the
 * destinations.
 */
#include "features/shell/shell_destinations.h"

namespace vyn {

const QList<ShellDestination> &shellDestinations() {
    using G = ShellDestinationGroup;
    // The group of each entry decides under which caption the sidebar lists it, and in the bottom
    // bar a divider goes where the group changes.
    static const QList<ShellDestination> destinations{
        {QStringLiteral("Início"), QStringLiteral("space_dashboard_outlined"), G::tools, false},
        {QStringLiteral("Limpeza"), QStringLiteral("cleaning_services_outlined"), G::tools, true},
        {QStringLiteral("Upgrades"), QStringLiteral("upgrade_outlined"), G::tools, true},
        {QStringLiteral("Montar PC"), QStringLiteral("build_circle_outlined"), G::tools, true},
        {QStringLiteral("Comparar"), QStringLiteral("compare_arrows_rounded"), G::tools, true},
        {QStringLiteral("Jogos"), QStringLiteral("sports_esports_outlined"), G::tools, true},
        {QStringLiteral("Preços"), QStringLiteral("query_stats_rounded"), G::tools, true},
        {QStringLiteral("Teste"), QStringLiteral("speed_rounded"), G::technician, true},
        {QStringLiteral("Analisador"), QStringLiteral("health_and_safety_outlined"), G::technician, true},
        {QStringLiteral("Drivers"), QStringLiteral("developer_board_outlined"), G::technician, true},
        {QStringLiteral("Central técnica"), QStringLiteral("monitor_heart_outlined"), G::technician, true},
    };
    return destinations;
}

QString shellDestinationGroupLabel(ShellDestinationGroup group) {
    // Any group other than tools gets the technician caption.
    return group == ShellDestinationGroup::tools ? QStringLiteral("Ferramentas") : QStringLiteral("Técnico");
}

} // namespace vyn
