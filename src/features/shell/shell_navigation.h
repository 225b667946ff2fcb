#pragma once

#include "features/shell/shell_destinations.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <chrono>
#include <functional>

class QScrollArea;
class QSpacerItem;
class QVariantAnimation;
class QVBoxLayout;

namespace vyn {

class HardwareInventoryController;
class VynPanel;
class VynText;

// One entry of the side navigation: 44 px high with 3 px above and below (36 px with 2 px when dense); the
// label beside the icon when expanded, the icon alone with the label as its tooltip when compact.
class ShellNavItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds colourAnimation{200};

    ShellNavItem(const QString &label, const QString &iconName, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    void setDense(bool dense);
    bool isDense() const { return dense_; }
    QString label() const { return text(); }

    // The height of one entry with its space above and below.
    static int rowHeight(bool dense) { return dense ? 40 : 50; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon icon_;
    bool selected_ = false;
    bool expanded_ = true;
    bool dense_ = false;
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
    void setDense(bool dense);
    QString label() const { return label_; }

    static int heightFor(bool expanded, bool dense);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyHeight();

    QString label_;
    bool expanded_ = true;
    bool dense_ = false;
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

// The side navigation: 226 px when expanded, 78 px when compact. When the window is too low for the list at
// its full spacing, the entries, captions and margins tighten so all the destinations still show at once;
// the list scrolls only when even that does not fit.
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
    bool isDense() const { return dense_; }

    const QList<ShellNavItem *> &items() const { return items_; }
    QScrollArea *scrollArea() const { return scroll_; }
    ShellNavItem *settingsItem() const { return settings_; }
    ShellEngineChip *engineChip() const { return chip_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The whole column's height with every entry shown at the full or the tight spacing.
    int neededHeight(bool dense) const;
    void fitToHeight();
    void setDense(bool dense);

    bool expanded_ = true;
    bool dense_ = false;
    QList<ShellNavItem *> items_;
    QList<ShellNavGroupLabel *> groupLabels_;
    ShellLogo *logo_;
    QWidget *logoBox_;
    QWidget *list_;
    QSpacerItem *groupGap_;
    QScrollArea *scroll_;
    ShellNavItem *settings_;
    QWidget *chipBox_;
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
