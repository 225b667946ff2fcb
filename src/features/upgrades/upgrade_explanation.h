#pragma once

#include "domain/hardware_inventory.h"
#include "features/upgrades/upgrade_view_parts.h"

#include <QWidget>

namespace vyn {

namespace upgrades_ui {
class FoldingPanel;
}

// Why this upgrade: a folding inset panel headed by the gain source (or the benefit) that unfolds the choice
// sentence, the benchmark gain with its bar and reason, and the compatibility advice.
class UpgradeExplanation : public QWidget {
    Q_OBJECT

public:
    UpgradeExplanation(const UpgradeRecommendation &recommendation, const QString &message,
                       const QString &compatibilityText, bool expanded, const UpgradesTimings &timings,
                       QWidget *parent = nullptr);

    bool isExpanded() const;

Q_SIGNALS:
    void toggled(bool expanded);

private:
    upgrades_ui::FoldingPanel *fold_;
};

} // namespace vyn
