#pragma once

#include <QWidget>

namespace vyn {

class VynDialog;

// Asks before the repair: what DISM /RestoreHealth and SFC /scannow will do and what they leave alone.
// "CANCELAR" closes with 0, "REPARAR COM UAC" (key "confirm-repair-windows") with 1; a tap outside does not
// close it. The dialog is opened over `anchor`'s window and deletes itself once closed.
VynDialog *openRepairConfirmation(QWidget *anchor);

} // namespace vyn
