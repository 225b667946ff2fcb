#pragma once

#include "features/dashboard/dashboard_panels.h"
#include "services/report/report_service.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QPushButton;
class QScrollArea;

namespace vyn {

class CleanupController;
class HardwareInventoryController;

class ResponsiveRow;

namespace dashboard {
class Hero;
class MetricsGrid;
class SpecsPanel;
} // namespace dashboard

// What the dashboard reaches beyond itself; empty members take the process's own.
struct DashboardSeams {
    HardwareInventoryController *inventory = nullptr;
    CleanupController *cleanup = nullptr;
    ReportServiceSeams report;
    dashboard::GamePictureSource pictures;
};

// The home screen: the health score of the last hardware scan, four hardware metrics, the bottleneck verdict,
// the game estimates and the detected configuration, with a combined rescan and the PDF report. It owns no
// data: it follows the inventory and cleanup controllers and updates its parts in place at each notification.
class DashboardPage : public QWidget {
    Q_OBJECT

public:
    explicit DashboardPage(QWidget *parent = nullptr);
    explicit DashboardPage(DashboardSeams seams, QWidget *parent = nullptr);
    ~DashboardPage() override;

    // Starts the hardware scan and the cleanup scan together and waits for both.
    QCoro::Task<void> rescan();
    // Writes the report of `inventory`, opens it and tells the outcome in a notification.
    QCoro::Task<void> exportReport(HardwareInventory inventory);

    // Reads both controllers and updates every part.
    void refresh();
    bool isBusy() const;

    // How the parts are arranged at the present width.
    struct Arrangement {
        bool compactHero = false;
        int heroHeight = 0;
        bool metricsStrip = false;
        int metricColumns = 0; // 4 in the strip
        bool lowerSideBySide = false;
        int gameColumns = 0;
        int contentWidth = 0;
    };
    Arrangement arrangement() const;

    QPushButton *scanButton() const;
    QPushButton *reportButton() const;
    dashboard::BottleneckPanel *bottleneckPanel() const { return bottleneck_; }
    dashboard::GamePerformancePanel *gamePanel() const { return games_; }
    QWidget *content() const { return content_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HardwareInventoryController &inventoryController() const;
    CleanupController &cleanupController() const;

    DashboardSeams seams_;
    QScrollArea *scroll_;
    QWidget *content_;
    dashboard::Hero *hero_;
    dashboard::MetricsGrid *metrics_;
    dashboard::BottleneckPanel *bottleneck_ = nullptr;
    dashboard::GamePerformancePanel *games_;
    dashboard::SpecsPanel *specs_;
    ResponsiveRow *lower_;
};

} // namespace vyn
