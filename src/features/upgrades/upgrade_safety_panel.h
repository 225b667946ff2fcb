#pragma once

#include <QWidget>

#include <chrono>

namespace vyn {

namespace upgrades_ui {
class FoldingPanel;
}

// "Confira os cuidados antes de comprar": a folding inset panel with what to confirm before buying. Its
// tap unfolds or folds the text.
class UpgradeSafetyPanel : public QWidget {
    Q_OBJECT

public:
    UpgradeSafetyPanel(bool expanded, std::chrono::milliseconds turnDuration, std::chrono::milliseconds foldDuration,
                       QWidget *parent = nullptr);

    bool isExpanded() const;

Q_SIGNALS:
    void toggled(bool expanded);

private:
    upgrades_ui::FoldingPanel *fold_;
};

} // namespace vyn
