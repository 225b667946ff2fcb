#pragma once

#include "services/stress/stress_sensor_snapshot.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace vyn {

class VynPanel;
class VynText;

// A sparkline of a history: the newest values joined by a 1.6-px line, 1 px from the top and bottom edges.
class Sparkline : public QWidget {
public:
    explicit Sparkline(QWidget *parent = nullptr);
    void setValues(const QList<double> &values, const QColor &color);
    const QList<double> &values() const { return values_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> values_;
    QColor color_;
};

// The SENSORES view of the technical centre: twelve live metric cards (six with the sparkline of their
// history), the caption with the sample time and the temperature sources, and the sensor list of the last
// full sample. The cards are built once and updated in place after every sample.
class TechnicalSensorsView : public QWidget {
    Q_OBJECT

public:
    explicit TechnicalSensorsView(QWidget *parent = nullptr);
    void present(const std::optional<StressSensorSnapshot> &snapshot, const QHash<QString, QList<double>> &histories);

private:
    struct Card {
        VynText *value = nullptr;
        Sparkline *sparkline = nullptr;
        QWidget *icon = nullptr;
        VynPanel *panel = nullptr;
    };
    void presentSensors(const std::optional<StressSensorSnapshot> &snapshot);

    VynText *caption_;
    QList<Card> cards_;
    QVBoxLayout *sensorsSlot_;
    QWidget *sensors_ = nullptr;
    QList<HardwareSensorReading> shownReadings_;
    bool sensorsShown_ = false;
};

} // namespace vyn
