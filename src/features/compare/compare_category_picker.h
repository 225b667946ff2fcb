#pragma once

#include "data/component_catalog.h"

#include <QWidget>

#include <chrono>

class QAbstractButton;

namespace vyn {

// The two category tabs of the compare screen, processors first: the selected one raised, the other flat
// and muted, the change of look animated over `lookChange` (each tab's property "raised" runs from 0, flat, to
// 1, raised). A tap on either tab, the selected one included, emits `categoryChosen`.
class CompareCategoryPicker : public QWidget {
    Q_OBJECT

public:
    explicit CompareCategoryPicker(ComponentCategory selected,
                                   std::chrono::milliseconds lookChange = std::chrono::milliseconds(200),
                                   QWidget *parent = nullptr);

    void setSelected(ComponentCategory selected);
    ComponentCategory selected() const { return selected_; }
    // The tab of a category (keyed "compare-tab-cpu" / "compare-tab-gpu").
    QAbstractButton *tab(ComponentCategory category) const;

Q_SIGNALS:
    void categoryChosen(ComponentCategory category);

private:
    ComponentCategory selected_;
    QList<QAbstractButton *> tabs_;
};

} // namespace vyn
