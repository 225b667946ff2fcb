#pragma once

#include <QString>

#include <functional>

namespace vyn {

// Puts a plain text on the clipboard; screens take one so tests can read what was copied.
using CopyText = std::function<void(const QString &text)>;

// The system clipboard.
CopyText systemClipboard();

} // namespace vyn
