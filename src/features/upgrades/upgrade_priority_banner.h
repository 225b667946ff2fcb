#pragma once

#include "domain/hardware_inventory.h"

#include <QWidget>

namespace vyn {

// The top of the upgrades screen: the first visible recommendation as "MELHOR PRÓXIMO PASSO" with its
// reason and estimated price range. A tap on the panel or on "BUSCAR MELHOR OFERTA"
// ("open-priority-upgrade") asks to open it.
class UpgradePriorityBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideFrom = 680;

    explicit UpgradePriorityBanner(const UpgradeRecommendation &recommendation, QWidget *parent = nullptr);

Q_SIGNALS:
    void openRequested();
};

} // namespace vyn
