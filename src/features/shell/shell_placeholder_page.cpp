#include "features/shell/shell_placeholder_page.h"

#include "features/shell/shell_destinations.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_page_intro.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_text.h"

#include <QVBoxLayout>

#include <utility>

namespace vyn {

ShellPlaceholderPage::ShellPlaceholderPage(int destinationIndex, QVariantMap constructorValues,
                                           QWidget *parent)
    : QWidget(parent)
    , destinationIndex_(destinationIndex)
    , values_(std::move(constructorValues)) {
    // The index must be a valid position in shellDestinations(); the entry only supplies the
    // intro's group label and title.
    const ShellDestination &entry = shellDestinations().at(destinationIndex);
    setObjectName(QStringLiteral("placeholder-page-%1").arg(destinationIndex));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    layout->addWidget(new VynPageIntro(shellDestinationGroupLabel(entry.group), entry.label,
                                       QStringLiteral("Esta tela ainda está em construção.")));
    auto *note =
        new VynText(QStringLiteral("Ela chega em uma próxima versão do VYN Core."), VynTheme::font(12, 600));
    note->setTextColor(VynTheme::color(VynTheme::secondaryText));
    layout->addWidget(new VynPanel(note));
    layout->addStretch(1);
}

void ShellPlaceholderPage::setActive(bool active) {
    // Only a page whose values already hold "isActive" follows the flag, and a call with the
    // current value changes nothing, so activeChanges counts real flips only: starting at false,
    // the calls true, true, false give 2.
    if (!values_.contains(QStringLiteral("isActive")) || isActive() == active)
        return;
    values_.insert(QStringLiteral("isActive"), active);
    ++activeChanges_;
}

} // namespace vyn
