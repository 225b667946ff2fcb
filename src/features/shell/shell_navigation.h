#pragma once

#include "features/shell/shell_destinations.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <chrono>
#include <functional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace vyn {

class HardwareInventoryController;
class VynPanel;
class VynText;

// One entry of the side navigation: 44 px high with 3 px above and below; the label beside the icon when
// expanded, the icon alone with the label as its tooltip when compact.
class ShellNavItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds colourAnimation{200};

    ShellNavItem(const QString &label, const QString &iconName, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    QString label() const { return text(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon icon_;
    bool selected_ = false;
    bool expanded_ = true;
    double selection_ = 0; // 0 unselected look, 1 selected look
    QVariantAnimation *animation_;
};

// The caption of a group in the side navigation: the label when expanded, a divider with the label as its
// tooltip when compact.
class ShellNavGroupLabel : public QWidget {
    Q_OBJECT

public:
    explicit ShellNavGroupLabel(const QString &label, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    QString label() const { return label_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    bool expanded_ = true;
};

// The product logo of the side navigation, with the name beside it when expanded.
class ShellLogo : public QWidget {
    Q_OBJECT

public:
    explicit ShellLogo(QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The picture is decoded when the logo is first shown.
    void showEvent(QShowEvent *event) override;

private:
    bool expanded_ = true;
    bool pictureRequested_ = false;
    QPixmap picture_;
};

// The script engine's status at the foot of the side navigation, from the inventory controller: "ATIVO ·
// SCORE <n>" with an analysis, "FALHA AO CARREGAR" after an analyzer failure, else "AGUARDANDO ANÁLISE".
class ShellEngineChip : public QWidget {
    Q_OBJECT

public:
    explicit ShellEngineChip(HardwareInventoryController &inventory, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    QString statusText() const { return status_; }
    QColor statusColor() const { return colour_; }

    // The status text and colour for the controller's present values.
    static QString statusFor(const HardwareInventoryController &inventory);

private:
    void refresh();

    HardwareInventoryController &inventory_;
    bool expanded_ = true;
    QString status_;
    QColor colour_;
    VynPanel *panel_;
    QWidget *iconBox_;
    VynText *text_;
};

// The side navigation: 226 px when expanded, 78 px when compact.
class ShellSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int expandedWidth = 226;
    static constexpr int compactWidth = 78;

    ShellSidebar(const QList<ShellDestination> &destinations, HardwareInventoryController &inventory,
                 std::function<void(int)> onSelect, std::function<void()> onSettings,
                 QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    void setSelectedIndex(int index);

    const QList<ShellNavItem *> &items() const { return items_; }
    ShellNavItem *settingsItem() const { return settings_; }
    ShellEngineChip *engineChip() const { return chip_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool expanded_ = true;
    QList<ShellNavItem *> items_;
    QList<ShellNavGroupLabel *> groupLabels_;
    ShellLogo *logo_;
    QWidget *logoBox_;
    ShellNavItem *settings_;
    ShellEngineChip *chip_;
};

// One entry of the bottom navigation: 76 px wide, the icon over the label.
class ShellBottomNavItem : public QAbstractButton {
    Q_OBJECT

public:
    ShellBottomNavItem(const QString &label, const QString &iconName, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon icon_;
    bool selected_ = false;
};

// The bottom navigation of narrow windows: 64 px high, all eleven destinations in a scrolling row, with a
// divider where the group changes.
class ShellBottomNav : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 64;

    ShellBottomNav(const QList<ShellDestination> &destinations, std::function<void(int)> onSelect,
                   QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    const QList<ShellBottomNavItem *> &items() const { return items_; }
    int dividerCount() const { return dividers_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<ShellBottomNavItem *> items_;
    QScrollArea *scroll_;
    int dividers_ = 0;
};

} // namespace vyn
