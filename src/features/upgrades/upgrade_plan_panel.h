#pragma once

#include "features/upgrades/upgrade_view_parts.h"
#include "services/upgrades/upgrade_plan.h"

#include <QWidget>

#include <optional>

namespace vyn {

// "O PC que cabe no orçamento": the automatic plan's verified offers with their total and what is left of the
// summed budget, the busy line while it is built, or the reason it is empty. A tap on an item's price asks to
// open that item's recommendation as the deal.
class UpgradePlanPanel : public QWidget {
    Q_OBJECT

public:
    UpgradePlanPanel(int budget, const QList<VerifiedPlanItem> &items, bool loading,
                     const std::optional<QString> &message, const UpgradesTimings &timings, QWidget *parent = nullptr);

Q_SIGNALS:
    void openRequested(int item);
};

} // namespace vyn
