#pragma once

#include "data/component_catalog.h"

#include <QWidget>

namespace vyn {

// Names A and B over the characteristic table: one chip per side (letter box, name, a trophy on the
// benchmark winner's chip, none on a tie), "VS" between them side by side from 500 px on, stacked with
// vertical arrows below, and the colour legend "Melhor", "Abaixo", "Igual", "INFORMATIVO".
class CompareIdentityBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideFrom = 500;

    CompareIdentityBar(const ComponentSpec &left, const ComponentSpec &right, QWidget *parent = nullptr);
};

} // namespace vyn
