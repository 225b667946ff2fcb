/*
 * Builds a folding notice with a shield header and a fixed buying checklist, wrapped in a
 * hoverable, tappable inset panel. The panel's tap toggles the fold, and the fold's toggle
 * callback is re-emitted as toggled. isExpanded reads the fold's own state, so the widget keeps no
 * copy of it.
 */
#include "features/upgrades/upgrade_safety_panel.h"

#include "features/shared/page_parts.h"
#include "features/upgrades/upgrade_view_parts.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>

namespace vyn {

using namespace upgrades_ui;

UpgradeSafetyPanel::UpgradeSafetyPanel(bool expanded, std::chrono::milliseconds turnDuration,
                                       std::chrono::milliseconds foldDuration, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("upgrade-safety-panel"));
    auto *header = new QWidget;
    auto *headRow = row(header, 10);
    headRow->addWidget(iconLabel(QStringLiteral("shield"), 18, VynTheme::secondaryText));
    headRow->addWidget(plainText(QStringLiteral("Confira os cuidados antes de comprar"), 13, 800, VynTheme::text), 1);
    VynText *body = plainText(
        QStringLiteral("Preços são consultados em seis lojas públicas e podem mudar por PIX, frete, cupom, estoque ou "
                       "vendedor. Antes da compra, confirme socket, BIOS, DDR4/DDR5, fonte, conectores e espaço do "
                       "gabinete. O VYN Core não finaliza compras."),
        12, 400, VynTheme::secondaryText);
    // The 28 px left margin lines the text up after the 18 px icon and the 10 px row spacing.
    body->setContentsMargins(28, 10, 0, 0);
    fold_ = new FoldingPanel(header, body, expanded, turnDuration, foldDuration);
    fold_->setOnToggled([this](bool now) { Q_EMIT toggled(now); });

    VynPanel::Options options;
    options.color = VynTheme::color(VynTheme::barSurface);
    options.hoverable = true;
    // The lambda copies the fold pointer, so a tap reaches the fold without going through this
    // widget.
    options.onTap = [fold = fold_] { fold->toggle(); };
    column(this)->addWidget(new VynPanel(fold_, options));
}

bool UpgradeSafetyPanel::isExpanded() const {
    return fold_->isExpanded();
}

} // namespace vyn
