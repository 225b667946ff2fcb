#pragma once

#include "services/technician/system_integrity_report.h"

#include <QColor>
#include <QWidget>

namespace vyn {

// A message of the integrity screen: the icon in `color` beside the bold title over the text in the
// secondary text colour, in a panel bordered in `color` at 45 % opacity.
class IntegrityMessage : public QWidget {
    Q_OBJECT

public:
    IntegrityMessage(const QString &iconName, QRgb color, const QString &title, const QString &text,
                     QWidget *parent = nullptr);

    QString title() const { return title_; }
    QRgb color() const { return color_; }

private:
    QString title_;
    QRgb color_;
};

// The verdict over a scan: elevated or not, healthy, or with points to review.
IntegrityMessage *integritySummary(const SystemIntegrityReport &report);
// The verdict over a repair: points left to review, done, or done with a restart recommended.
IntegrityMessage *repairSummary(const SystemRepairReport &report);

} // namespace vyn
