#include "features/upgrades/upgrade_hints.h"

#include "features/shared/page_parts.h"
#include "features/upgrades/upgrade_view_parts.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QBoxLayout>
#include <QLabel>

namespace vyn {

using namespace upgrades_ui;

QWidget *upgradeSelectHint() {
    auto *content = new QWidget;
    auto *line = row(content, 12);
    line->addWidget(iconLabel(QStringLiteral("touch_app"), 22, VynTheme::secondaryText));
    line->addWidget(plainText(QStringLiteral("Escolha uma peça acima para ver o upgrade e as ofertas."), 13, 600,
                              VynTheme::secondaryText),
                    1);
    auto *panel = new VynPanel(content);
    panel->setObjectName(QStringLiteral("upgrade-select-hint"));
    return panel;
}

QWidget *upgradeWaitingPanel() {
    auto *content = new QWidget;
    auto *layout = column(content, 8);
    QLabel *icon = iconLabel(QStringLiteral("magnifier"), 34, VynTheme::mutedText);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    for (auto [text, size, weight, colour] :
         {std::tuple{QStringLiteral("Nenhuma configuração analisada"), 17.0, 800, VynTheme::text},
          std::tuple{QStringLiteral("A análise é local e prepara Limpeza, Upgrades e Comparar."), 13.0, 400,
                     VynTheme::secondaryText}}) {
        VynText *line = plainText(text, size, weight, colour);
        line->setAlignment(Qt::AlignHCenter);
        layout->addWidget(line);
    }
    VynPanel::Options options;
    options.padding = QMargins(24, 34, 24, 34);
    auto *panel = new VynPanel(content, options);
    panel->setObjectName(QStringLiteral("upgrade-waiting-panel"));
    return panel;
}

} // namespace vyn
