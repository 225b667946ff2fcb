#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace vyn {

// The budget and strategy panel: why each card has its own budget, the button that builds the automatic
// plan ("build-pc-upgrade-plan", always enabled) and the three strategy chips, the current one selected. A
// tap on any chip, the selected one too, reports its name.
class UpgradeBudgetPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideBySideFrom = 720;

    explicit UpgradeBudgetPanel(const QString &strategy, QWidget *parent = nullptr);

    QList<QPushButton *> chips() const { return chips_; }

Q_SIGNALS:
    void strategyChosen(const QString &strategy);
    void buildPlanRequested();

private:
    QList<QPushButton *> chips_;
};

} // namespace vyn
