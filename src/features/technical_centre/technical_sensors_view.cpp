#include "features/technical_centre/technical_sensors_view.h"

#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_parts.h"
#include "features/technical_centre/technical_texts.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vyn {

namespace {

struct MetricSpec {
    QString label;
    QString icon;
    QString history; // empty: no sparkline
    QRgb color;
};

const QList<MetricSpec> &metricSpecs() {
    static const QList<MetricSpec> specs = {
        {QStringLiteral("Uso da CPU"), QStringLiteral("processor_board"), QStringLiteral("cpuLoad"), VynTheme::accent},
        {QStringLiteral("Temperatura CPU"), QStringLiteral("bolt"), QStringLiteral("cpuTemp"), VynTheme::accent},
        {QStringLiteral("Clock da CPU"), QStringLiteral("speed_rounded"), {}, VynTheme::secondaryText},
        {QStringLiteral("Uso da GPU"), QStringLiteral("sports_esports_outlined"), QStringLiteral("gpuLoad"), VynTheme::accent},
        {QStringLiteral("Temperatura GPU"), QStringLiteral("bolt"), QStringLiteral("gpuTemp"), VynTheme::accent},
        {QStringLiteral("Potência GPU"), QStringLiteral("bolt"), {}, VynTheme::accent},
        {QStringLiteral("Memória em uso"), QStringLiteral("memory_rounded"), QStringLiteral("memory"), VynTheme::accent},
        {QStringLiteral("Atividade dos discos"), QStringLiteral("storage_drive"), QStringLiteral("disk"), VynTheme::accent},
        {QStringLiteral("Ventoinha GPU"), QStringLiteral("blur"), {}, VynTheme::secondaryText},
        {QStringLiteral("VRAM"), QStringLiteral("developer_board_outlined"), {}, VynTheme::accent},
        {QStringLiteral("Clock gráfico"), QStringLiteral("speed_rounded"), {}, VynTheme::accent},
        {QStringLiteral("Alimentação"), QStringLiteral("bolt"), {}, VynTheme::success},
    };
    return specs;
}

QStringList metricValues(const StressSensorSnapshot &s) {
    return {percentText(s.cpuLoadPercent),     temperatureText(s.cpuTemperatureC),
            mhzText(s.cpuClockMhz),            percentText(s.gpuLoadPercent),
            temperatureText(s.gpuTemperatureC), wattsText(s.gpuPowerWatts, s.gpuPowerLimitWatts),
            percentText(s.memoryLoadPercent),  percentText(s.diskLoadPercent),
            percentText(s.gpuFanPercent),      vramText(s.gpuMemoryUsedMb, s.gpuMemoryTotalMb),
            mhzText(s.gpuClockMhz),            powerSourceText(s.onBatteryPower)};
}

QWidget *sensorRow(const HardwareSensorReading &reading) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    VynText *type = plainText(sensorTypeText(reading.type).toUpper(), 10, 800, VynTheme::mutedText);
    type->setFixedWidth(120);
    line->addWidget(type);
    const QString name = reading.hardware.isEmpty() ? reading.name
                                                    : reading.hardware + QStringLiteral(" · ") + reading.name;
    line->addWidget(plainText(name, 13, 800, VynTheme::text), 1);
    line->addWidget(plainText(sensorValueText(reading), 13, 600, VynTheme::secondaryText), 0, Qt::AlignRight);
    return row;
}

QWidget *detailedSensors(const QList<HardwareSensorReading> &readings) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->addWidget(new VynLabel(QStringLiteral("SENSORES PUBLICADOS PELO HARDWARE")), 1);
    head->addWidget(new VynStatusBadge(QString::number(readings.size()) + QStringLiteral(" LEITURAS"),
                                       VynTheme::color(VynTheme::success), vynIcon(QStringLiteral("radar"))));
    column->addLayout(head);
    addGap(column, 8);
    for (int i = 0; i < readings.size(); ++i) {
        if (i > 0)
            column->addWidget(dividerLine());
        column->addWidget(sensorRow(readings[i]));
    }
    auto *panel = new VynPanel(content);
    panel->setObjectName(QStringLiteral("technical-detailed-sensors"));
    return panel;
}

} // namespace

Sparkline::Sparkline(QWidget *parent)
    : QWidget(parent) {
    setFixedHeight(24);
}

void Sparkline::setValues(const QList<double> &values, const QColor &color) {
    values_ = values;
    color_ = color;
    update();
}

void Sparkline::paintEvent(QPaintEvent *) {
    const QList<QPointF> points = sparklinePoints(values_, width(), height());
    if (points.isEmpty())
        return;
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

TechnicalSensorsView::TechnicalSensorsView(QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new VynSectionTitle(QStringLiteral("Telemetria contínua"), QStringLiteral("Sensores em tempo real")));
    caption_ = plainText({}, 12, 500, VynTheme::mutedText);
    column->addWidget(caption_);
    auto *grid = new VynCardGrid({}, {{1000, 4}, {620, 2}, {0, 1}}, 10, VynCardGridHeight::row);
    for (const MetricSpec &spec : metricSpecs()) {
        auto *content = new QWidget;
        auto *card = new QVBoxLayout(content);
        card->setContentsMargins(0, 0, 0, 0);
        card->setSpacing(6);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        QLabel *icon = iconLabel(spec.icon, 18, spec.color);
        head->addWidget(icon);
        head->addWidget(new VynLabel(spec.label), 1);
        card->addLayout(head);
        VynText *value = plainText({}, 22, 900, VynTheme::text);
        value->setWordWrap(false);
        value->setElided(true);
        card->addWidget(value);
        auto *sparkline = new Sparkline;
        sparkline->setVisible(false);
        card->addWidget(sparkline);
        VynPanelOptions options;
        options.accent = VynTheme::color(spec.color);
        options.padding = QMargins(14, 14, 14, 14);
        auto *panel = new VynPanel(content, options);
        grid->addCard(panel);
        cards_.append({value, sparkline, icon, panel});
    }
    column->addWidget(grid);
    sensorsSlot_ = new QVBoxLayout;
    sensorsSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(sensorsSlot_);
    column->addStretch(1);
    present(std::nullopt, {});
}

void TechnicalSensorsView::present(const std::optional<StressSensorSnapshot> &snapshot,
                                   const QHash<QString, QList<double>> &histories) {
    caption_->setText(snapshot ? QStringLiteral("Amostra de ") + clockText(snapshot->sampledAt) +
                                     QStringLiteral(" · temperaturas ") + temperatureSourceText(*snapshot)
                               : QStringLiteral("Conectando aos contadores do Windows e às interfaces do fabricante…"));
    const QStringList values = metricValues(snapshot.value_or(StressSensorSnapshot{}));
    const bool onBattery = snapshot && snapshot->onBatteryPower.value_or(false);
    for (int i = 0; i < cards_.size(); ++i) {
        const MetricSpec &spec = metricSpecs()[i];
        cards_[i].value->setText(values[i]);
        const QList<double> history = spec.history.isEmpty() ? QList<double>{} : histories.value(spec.history);
        QRgb color = spec.color;
        if (i == cards_.size() - 1) {
            // The power source card takes the warning colour on battery, the success colour otherwise.
            color = onBattery ? VynTheme::warning : VynTheme::success;
            static_cast<QLabel *>(cards_[i].icon)
                ->setPixmap(vynIconPixmap(vynIcon(spec.icon), 18, VynTheme::color(color), devicePixelRatioF()));
            if (cards_[i].panel->options().accent != VynTheme::color(color))
                cards_[i].panel->setAccent(VynTheme::color(color));
        }
        cards_[i].sparkline->setValues(history, VynTheme::color(color));
        cards_[i].sparkline->setVisible(history.size() >= 2);
    }
    presentSensors(snapshot);
}

void TechnicalSensorsView::presentSensors(const std::optional<StressSensorSnapshot> &snapshot) {
    const QList<HardwareSensorReading> readings = snapshot ? snapshot->hardwareSensors : QList<HardwareSensorReading>{};
    const bool show = !readings.isEmpty();
    if (sensors_ && show == sensorsShown_ && readings == shownReadings_)
        return;
    if (sensors_)
        discardWidget(sensors_);
    sensors_ = show ? detailedSensors(readings)
                    : messagePanel(QStringLiteral("signal_off"), VynTheme::warning,
                                   QStringLiteral("Sensores internos não disponíveis nesta sessão"),
                                   QStringLiteral("Carga, memória e disco continuam disponíveis. O VYN Sensor Engine não recebeu temperaturas, ventoinhas, tensões ou potência deste hardware. Alguns sensores dependem do driver, do suporte da placa ou de privilégios administrativos; o campo permanece indisponível em vez de receber um valor estimado."));
    sensorsSlot_->addWidget(sensors_);
    shownReadings_ = readings;
    sensorsShown_ = show;
}

} // namespace vyn
