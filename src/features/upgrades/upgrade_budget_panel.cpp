/*
 * Builds the budget and strategy panel once, from the current strategy name. A left column
 * explains the per-card budgets and holds the plan button, and a right column holds one checkable
 * chip per strategy. The panel keeps no strategy of its own: its buttons only emit signals, and a
 * chip's checked state follows the strategy passed to the constructor.
 */
#include "features/upgrades/upgrade_budget_panel.h"

#include "features/shared/page_parts.h"
#include "features/upgrades/upgrade_view_parts.h"
#include "services/upgrades/upgrade_candidates.h"
#include "widgets/vyn_brand_module.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>

namespace vyn {

using namespace upgrades_ui;

UpgradeBudgetPanel::UpgradeBudgetPanel(const QString &strategy, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("upgrade-budget-panel"));
    auto *left = new QWidget;
    auto *leftColumn = column(left, 8);
    leftColumn->addWidget(new VynLabel(QStringLiteral("ORÇAMENTO POR PEÇA")));
    leftColumn->addWidget(plainText(QStringLiteral("Ajuste o valor dentro de cada card. Assim uma placa de vídeo "
                                                   "cara não consome o limite reservado para RAM ou "
                                                   "armazenamento."),
                                    13, 500, VynTheme::secondaryText));
    addGap(leftColumn, 4);
    QPushButton *plan = iconButton(QStringLiteral("MONTAR PLANO COM AS PRIORIDADES"), QStringLiteral("sparkle"),
                                   VynButtonKind::filled, 16, VynTheme::color(VynTheme::background));
    plan->setObjectName(QStringLiteral("build-pc-upgrade-plan"));
    // The button carries no state, and nothing here disables it, so every click emits
    // buildPlanRequested.
    connect(plan, &QPushButton::clicked, this, [this] { Q_EMIT buildPlanRequested(); });
    leftColumn->addWidget(plan, 0, Qt::AlignLeft);

    auto *right = new QWidget;
    auto *rightColumn = column(right, 8);
    rightColumn->addWidget(new VynLabel(QStringLiteral("ESTRATÉGIA")));
    auto *chipBox = new QWidget;
    auto *flow = new FlowLayout(8, 8, chipBox);
    for (const QString &name : {upgrade_strategy::economy(), upgrade_strategy::value(),
                                upgrade_strategy::performance()}) {
        QPushButton *chip = iconButton(name, {}, VynButtonKind::chip, 0, {});
        chip->setCheckable(true);
        // Only the chip whose name equals the passed strategy starts checked; if the strategy
        // matches none of the three names, no chip is checked.
        chip->setChecked(name == strategy);
        // The chip shows the current strategy until the screen redraws with the new one.
        connect(chip, &QPushButton::clicked, this, [this, chip, name, strategy] {
            chip->setChecked(name == strategy);
            Q_EMIT strategyChosen(name);
        });
        flow->addWidget(chip);
        // Chips are stored in the loop's order (economy, value, performance) so chips() returns
        // them in that order.
        chips_.append(chip);
    }
    rightColumn->addWidget(chipBox);

    // Left gets stretch 3 and right 2, so from 720 px wide, when the columns sit side by side, the
    // left column takes about three fifths of the width.
    auto *content = new ResponsiveRow(left, 3, right, 2, sideBySideFrom, 18);
    column(this)->addWidget(new VynBrandModule(content, VynTheme::color(VynTheme::warmAccent)));
}

} // namespace vyn
