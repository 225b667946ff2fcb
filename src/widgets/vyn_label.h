#pragma once

#include "widgets/vyn_text.h"

namespace vyn {

// The small upper-case caption of the kit: 10 px, w900, letter spacing 1.35, line height 1.2, in the
// muted text colour unless given one.
class VynLabel : public VynText {
    Q_OBJECT

public:
    explicit VynLabel(const QString &text, const QColor &color = {}, QWidget *parent = nullptr);

    // Shows `text` upper-cased (full Unicode: "é" becomes "É").
    void setLabel(const QString &text);
    void setColor(const QColor &color);
};

} // namespace vyn
