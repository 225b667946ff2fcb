#pragma once

// Display parts shared by the technical centre's views and the workbench.

#include "domain/technician_toolkit_report.h"
#include "features/shared/page_parts.h"

#include <QColor>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace vyn {

class VynText;

// Takes a part of a rebuilt view out of the tree at once, so only the shown controls can be found, and deletes
// it once control returns to the event loop, since a rebuild may start from one of its own controls.
void discardWidget(QWidget *widget);
// Removes every item of `layout`, discarding its widgets.
void discardItems(QLayout *layout);

// The status colour of a workbench verdict.
QRgb workbenchStatusColor(TechnicianDiagnosticStatus status);
QString workbenchStatusIcon(TechnicianDiagnosticStatus status);
// The status badge of a workbench verdict ("OK", "ATENÇÃO", "CRÍTICO", "NÃO TESTADO").
QWidget *workbenchStatusBadge(TechnicianDiagnosticStatus status);

// A wrapping row of choice chips keyed "<prefix><name>"; tapping one calls `onChoose` with its index.
QWidget *choiceChips(const QStringList &labels, const QStringList &names, const QString &keyPrefix, int current,
                     std::function<void(int)> onChoose);

// A button with a key.
QPushButton *keyedButton(const QString &key, const QString &text, const QString &icon, bool filled);

// One cell per entry, four per row from 760 px, else two.
QWidget *metricGrid(const TechnicianMetrics &entries);
// The box of one test result: icon, title, duration, summary, metrics and the folded technical output.
QWidget *operationOutput(const TechnicianOperationResult &result);

} // namespace vyn
