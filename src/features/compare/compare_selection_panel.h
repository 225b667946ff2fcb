#pragma once

#include "data/component_catalog.h"

#include <QList>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;

namespace vyn {

// The vendor picture of a part: "assets/brands/nvidia.svg" when the upper-cased vendor mentions NVIDIA,
// else the Intel one when it mentions INTEL, else the AMD one. The bundled file is ":/" + the path.
QString brandMarkAsset(const QString &vendor);

// The selection panel of the compare screen: the caption with the "USAR PEÇA DO MEU PC" button, then
// one selector per side (the part's picture with its "Lado A"/"Lado B" badge and vendor mark, a picker keyed
// "<side>-<name>" listing `items`, the part's family) with the swap button between them. Side by side from
// 700 px on with horizontal swap arrows, stacked below with vertical ones. Built anew whenever the
// selection changes; it keeps nothing and tells the screen through its signals.
class CompareSelectionPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideFrom = 700;

    CompareSelectionPanel(ComponentCategory category, const ComponentSpec &left, const ComponentSpec &right,
                          const QList<ComponentSpec> &items, QWidget *parent = nullptr);

    bool isSideBySide() const { return sideBySide_; }
    QPushButton *swapButton() const { return swap_; }

Q_SIGNALS:
    void leftChosen(const QString &name);
    void rightChosen(const QString &name);
    void swapRequested();
    void useDetectedRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    QBoxLayout *selectors_;
    QWidget *left_;
    QWidget *right_;
    QWidget *swapHolder_;
    QPushButton *swap_;
    bool sideBySide_ = true;
};

} // namespace vyn
