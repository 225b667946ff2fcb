#pragma once

#include <QList>
#include <QString>

namespace vyn {

// The two groups of the navigation, in this order.
enum class ShellDestinationGroup { tools, technician };

// One entry of the navigation. Its position in shellDestinations() is the destination number everywhere in
// the program.
struct ShellDestination {
    QString label;
    QString icon; // name of the kit icon (":/assets/icons/<icon>.svg")
    ShellDestinationGroup group = ShellDestinationGroup::tools;
    bool warmTextScope = false; // the screen is wrapped in a VynWarmTextScope
};

// The eleven destinations, from 0 "Início" to 10 "Central técnica".
const QList<ShellDestination> &shellDestinations();

// Destination numbers the program refers to.
namespace destination {
inline constexpr int dashboard = 0;
inline constexpr int cleanup = 1;
inline constexpr int upgrades = 2;
inline constexpr int pcBuilder = 3;
inline constexpr int compare = 4;
inline constexpr int games = 5;
inline constexpr int market = 6;
inline constexpr int stress = 7;
inline constexpr int systemIntegrity = 8;
inline constexpr int drivers = 9;
inline constexpr int technicalCenter = 10;
inline constexpr int count = 11;
} // namespace destination

// The caption of a group: "Ferramentas", "Técnico".
QString shellDestinationGroupLabel(ShellDestinationGroup group);

} // namespace vyn
