/*
 * Builds the banner for one recommendation: a badge, its category, title, reason and estimated
 * price range beside a search button. The button and a tap anywhere on the hoverable panel both
 * emit openRequested, so the owner handles either one the same way.
 */
#include "features/upgrades/upgrade_priority_banner.h"

#include "features/shared/page_parts.h"
#include "features/upgrades/upgrade_view_parts.h"
#include "services/store/money_text.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>

namespace vyn {

using namespace upgrades_ui;

UpgradePriorityBanner::UpgradePriorityBanner(const UpgradeRecommendation &recommendation, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("priority-banner"));
    auto *texts = new QWidget;
    auto *textColumn = column(texts, 8);
    textColumn->addWidget(new VynStatusBadge(QStringLiteral("MELHOR PRÓXIMO PASSO"),
                                             VynTheme::color(VynTheme::accent), vynIcon(QStringLiteral("sparkle"))),
                          0, Qt::AlignLeft);
    textColumn->addWidget(plainText(recommendation.category, 11, 700, VynTheme::mutedText));
    textColumn->addWidget(plainText(recommendation.title, 22, 900, VynTheme::text));
    textColumn->addWidget(plainText(recommendation.reason, 13, 400, VynTheme::secondaryText));
    // Only the recommendation's own estimated range, from minPrice to maxPrice, is shown here. No
    // store offer feeds this banner.
    textColumn->addWidget(plainText(QStringLiteral("VALOR ESTIMADO · ") + groupedMoneyText(recommendation.minPrice) +
                                        QStringLiteral("–") + groupedMoneyText(recommendation.maxPrice),
                                    12, 800, VynTheme::accent));
    QPushButton *button = outlinedButton(QStringLiteral("BUSCAR MELHOR OFERTA"), QStringLiteral("local_offer"),
                                         [this] { Q_EMIT openRequested(); });
    button->setObjectName(QStringLiteral("open-priority-upgrade"));
    // Texts and button sit side by side from 680 px wide and stack below that, 16 px apart.
    QWidget *content = textsAndButton(texts, button, sideBySideFrom, 16);

    VynPanel::Options options;
    options.borderColor = VynTheme::color(VynTheme::strongBorder);
    options.hoverable = true;
    options.onTap = [this] { Q_EMIT openRequested(); };
    auto *panel = new VynPanel(content, options);
    column(this)->addWidget(panel);
}

} // namespace vyn
