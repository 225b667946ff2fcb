#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;

namespace vyn {

class StressRunController;
class VynStatusBadge;
class VynText;

// The live telemetry of the stress screen (key "stress-telemetry-panel"): the sensor badge, five tiles (CPU
// and GPU load and temperature, and the GPU power or the CPU's verified blocks), the verdict box, and a note
// when the last sample lacks the target's temperature. Updated in place from the run controller.
class StressTelemetryPanel : public QWidget {
    Q_OBJECT

public:
    // Five tiles per row from this width of the tiles' own area (inside the panel's padding), else two.
    static constexpr int fiveColumnsFrom = 680;

    explicit StressTelemetryPanel(QWidget *parent = nullptr);

    void present(const StressRunController &run);
    int columns() const { return columns_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tile {
        QWidget *box;
        QLabel *icon;
        VynText *caption;
        VynText *value;
    };
    void arrangeTiles(int columns);

    VynStatusBadge *badge_;
    QWidget *tilesBox_;
    QGridLayout *grid_;
    QList<Tile> tiles_;
    QWidget *verdictBox_;
    QLabel *verdictIcon_;
    VynText *verdict_;
    VynText *fallbackNote_;
    VynText *note_;
    int columns_ = 0;
};

// The fixed safety notice under the telemetry.
QWidget *stressSafetyNotice();

} // namespace vyn
