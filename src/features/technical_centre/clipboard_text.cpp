/*
 * Supplies the default CopyText, which writes to the application's clipboard.
 */
#include "features/technical_centre/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vyn {

CopyText systemClipboard() {
    return [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
}

} // namespace vyn
