#pragma once

#include "data/component_catalog.h"

#include <QWidget>

namespace vyn {

// How to read the verdict of A against B: the caption "COMO INTERPRETAR O RESULTADO", the comparison's
// explanation and one chip per insight line (speed, power when both parts declare one, price), each in
// the colour that says whether it separates the parts. Chips are keyed "insight-speed", "insight-power"
// and "insight-price".
class CompareExplanationPanel : public QWidget {
    Q_OBJECT

public:
    CompareExplanationPanel(const ComponentSpec &left, const ComponentSpec &right, QWidget *parent = nullptr);
};

} // namespace vyn
