#pragma once

#include "data/component_catalog.h"

#include <QString>
#include <QWidget>

class QPushButton;

namespace vyn {

// Opens a catalog page (a part's product sheet or benchmark page) through the platform opener, never
// through a shell. Only an https address with a host is handed on; anything else is refused. False when it
// was refused or the handler could not be started.
bool openCatalogPage(const QString &url);

// Where the numbers come from, with the buttons "FICHA A", "BENCHMARK A", "FICHA B" and "BENCHMARK B"
// that open A's and B's catalog pages. A link that cannot be opened gives the 4 s notification
// "Não foi possível abrir o link.", once per press. Text and buttons side by side from 680 px on.
class CompareSourcePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideFrom = 680;

    CompareSourcePanel(const ComponentSpec &left, const ComponentSpec &right, QWidget *parent = nullptr);
};

} // namespace vyn
