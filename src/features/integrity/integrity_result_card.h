#pragma once

#include "services/technician/system_integrity_report.h"

#include <QWidget>

class QPushButton;

namespace vyn {

// One check of a scan or one step of a repair: its title and description, the status badge ("Aprovado",
// "Atenção", "Indisponível", "Falhou") in the status colour, the summary, and the tool's output under a
// collapsed "DETALHES TÉCNICOS" section when there is any.
class IntegrityResultCard : public QWidget {
    Q_OBJECT

public:
    explicit IntegrityResultCard(const IntegrityCheckResult &result, QWidget *parent = nullptr);

    static QString badgeText(IntegrityCheckStatus status);
    static QRgb statusColor(IntegrityCheckStatus status);

    // The toggle of the details section; null when the output is empty.
    QPushButton *detailsToggle() const { return toggle_; }
    QWidget *details() const { return details_; }

private:
    QPushButton *toggle_ = nullptr;
    QWidget *details_ = nullptr;
};

} // namespace vyn
