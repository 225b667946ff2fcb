#pragma once

#include <QWidget>

namespace vyn {

class HardwareInventoryController;
class VynStatusBadge;
class VynText;

// The bar over the pages: the page title, then at the right end the update control and the scan badge.
// 64 px high; the scan badge follows every notification of the inventory controller.
class ShellTopBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 64;

    ShellTopBar(HardwareInventoryController &inventory, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Places the update control before the scan badge (the bar takes it).
    void setUpdateControl(QWidget *control);
    QWidget *updateControl() const { return updateControl_; }
    VynStatusBadge *scanBadge() const { return scanBadge_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshScanBadge();

    HardwareInventoryController &inventory_;
    VynText *title_;
    QWidget *updateSlot_;
    QWidget *updateControl_ = nullptr;
    VynStatusBadge *scanBadge_;
};

} // namespace vyn
