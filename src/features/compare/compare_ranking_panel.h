#pragma once

#include "data/component_catalog.h"

#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;

namespace vyn {

// The optional three-part ranking by benchmark score. Without a part C: an invitation with the
// "ADICIONAR PEÇA C" button, enabled while `items` holds a part that is neither A nor B (it emits the first
// such name). With one: the "Peça C" picker (C's own name first when it is now A or B, then the candidates),
// the three parts highest score first with their places, and the remove button. The verdict and the table
// stay on A and B.
class CompareRankingPanel : public QWidget {
    Q_OBJECT

public:
    CompareRankingPanel(const ComponentSpec &left, const ComponentSpec &right,
                        const std::optional<ComponentSpec> &third, const QList<ComponentSpec> &items,
                        QWidget *parent = nullptr);

    QPushButton *addButton() const { return add_; }
    QComboBox *picker() const { return picker_; }

Q_SIGNALS:
    void thirdChosen(const QString &name);
    void thirdRemoved();

private:
    QWidget *invitation(const QList<ComponentSpec> &candidates);
    QWidget *ranking(const ComponentSpec &left, const ComponentSpec &right, const ComponentSpec &third,
                     const QList<ComponentSpec> &candidates);

    QPushButton *add_ = nullptr;
    QComboBox *picker_ = nullptr;
};

} // namespace vyn
