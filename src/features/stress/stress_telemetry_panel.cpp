/*
 * Builds the telemetry card: a sensor badge, five tiles in a grid that switches between two and
 * five columns with its width, a verdict box, a fallback note and a temperature note. present()
 * refills everything from the controller's snapshot and engine. Before a snapshot exists, the
 * badge reads as still reading and the tiles format empty values. The fifth tile shows GPU power
 * for a GPU target and verified blocks for a CPU target.
 */
#include "features/stress/stress_telemetry_panel.h"

#include "controllers/stress_run_controller.h"
#include "features/shared/page_parts.h"
#include "features/stress/stress_texts.h"
#include "theme/vyn_theme.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vyn {

namespace {

constexpr QRgb tileAccent = 0xFFE58D36;
constexpr int tileGap = 8;

// One of these notes is shown only when a snapshot lacks the current target's temperature.
const QString gpuNote = QStringLiteral(
    "A temperatura da GPU não foi exposta pelo driver. O VYN Core verifica NVIDIA SMI, Libre Hardware Monitor e "
    "Open Hardware Monitor; sem leitura, usa o modo restrito.");
const QString cpuNote = QStringLiteral(
    "O Windows não expõe a temperatura atual da CPU por WMI. O VYN Core também verifica Libre Hardware Monitor e "
    "Open Hardware Monitor quando um deles está ativo.");

// Sizes the label to a square and renders the icon at the label's device pixel ratio.
void setIcon(QLabel *label, const QString &name, int size, QRgb colour) {
    label->setFixedSize(size, size);
    label->setPixmap(vynIconPixmap(vynIcon(name), size, VynTheme::color(colour), label->devicePixelRatioF()));
}

} // namespace

StressTelemetryPanel::StressTelemetryPanel(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("stress-telemetry-panel"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->addWidget(new VynLabel(QStringLiteral("TELEMETRIA EM TEMPO REAL")));
    head->addStretch(1);
    badge_ = new VynStatusBadge({}, {}, vynIcon(QStringLiteral("monitor_heart_outlined")));
    badge_->setObjectName(QStringLiteral("stress-sensor-badge"));
    head->addWidget(badge_);
    column->addLayout(head);
    addGap(column, 14);

    // The tiles take the panel's inner width; their number per row follows that width.
    tilesBox_ = new QWidget;
    tilesBox_->setObjectName(QStringLiteral("stress-tiles"));
    // Resizes of tilesBox_ come to eventFilter(), which picks the column count.
    tilesBox_->installEventFilter(this);
    grid_ = new QGridLayout(tilesBox_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(tileGap);
    // Five tiles, matching the five entries of contents[] in present() and the five column
    // stretches in arrangeTiles().
    for (int i = 0; i < 5; ++i) {
        Tile tile{new QWidget, new QLabel, plainText({}, 10, 900, VynTheme::mutedText),
                  plainText({}, 16, 900, VynTheme::text)};
        tile.box->setObjectName(QStringLiteral("stress-tile-") + QString::number(i));
        tile.box->setAttribute(Qt::WA_StyledBackground);
        // An object-name selector styles only this box, not the labels inside it.
        tile.box->setStyleSheet(QStringLiteral("#%1 { background: #0E1014; border: 1px solid #282D34; "
                                               "border-radius: 8px; }")
                                    .arg(tile.box->objectName()));
        tile.caption->setElided(true);
        tile.value->setElided(true);
        auto *row = new QHBoxLayout(tile.box);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        row->addWidget(tile.icon, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(tile.caption);
        texts->addWidget(tile.value);
        row->addLayout(texts, 1);
        tiles_.append(tile);
    }
    column->addWidget(tilesBox_);
    // Starts with two columns; later resizes of tilesBox_ choose the layout.
    arrangeTiles(2);
    addGap(column, 14);

    verdictBox_ = new QWidget;
    verdictBox_->setObjectName(QStringLiteral("stress-verdict-box"));
    verdictBox_->setAttribute(Qt::WA_StyledBackground);
    auto *verdictRow = new QHBoxLayout(verdictBox_);
    verdictRow->setContentsMargins(14, 12, 14, 12);
    verdictRow->setSpacing(12);
    verdictIcon_ = new QLabel;
    verdictIcon_->setObjectName(QStringLiteral("stress-verdict-icon"));
    verdict_ = plainText({}, 13, 600, VynTheme::text);
    verdict_->setObjectName(QStringLiteral("stress-verdict"));
    verdictRow->addWidget(verdictIcon_, 0, Qt::AlignTop);
    verdictRow->addWidget(verdict_, 1);
    column->addWidget(verdictBox_);
    addGap(column, 10);

    fallbackNote_ = plainText({}, 11, 600, VynTheme::warning);
    fallbackNote_->setObjectName(QStringLiteral("stress-fallback-note"));
    fallbackNote_->setContentsMargins(0, 0, 0, 6);
    fallbackNote_->setVisible(false);
    column->addWidget(fallbackNote_);

    note_ = plainText({}, 11, 500, VynTheme::mutedText);
    note_->setObjectName(QStringLiteral("stress-temperature-note"));
    column->addWidget(note_);

    VynPanelOptions options;
    options.color = VynTheme::color(VynTheme::panel);
    options.borderColor = VynTheme::color(VynTheme::strongBorder);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new VynPanel(body, options));
}

void StressTelemetryPanel::arrangeTiles(int columns) {
    // Returns early so repeated resizes at the same column count do not rebuild the grid.
    if (columns == columns_)
        return;
    columns_ = columns;
    for (const Tile &tile : tiles_)
        grid_->removeWidget(tile.box);
    for (int c = 0; c < 5; ++c)
        grid_->setColumnStretch(c, c < columns ? 1 : 0);
    // Tiles are re-added row by row: with two columns, tiles 0 and 1 form row 0, and tile 4 sits
    // alone at row 2, column 0. Unused columns get stretch 0 so they take no width.
    for (int i = 0; i < tiles_.size(); ++i)
        grid_->addWidget(tiles_[i].box, i / columns, i % columns);
}

bool StressTelemetryPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == tilesBox_ && event->type() == QEvent::Resize)
        arrangeTiles(static_cast<QResizeEvent *>(event)->size().width() >= fiveColumnsFrom ? 5 : 2);
    return QWidget::eventFilter(watched, event);
}

void StressTelemetryPanel::present(const StressRunController &run) {
    const auto &snapshot = run.snapshot();
    const bool gpu = run.target() == StressTarget::gpu;
    badge_->setLabel(snapshot ? QStringLiteral("SENSORES ATIVOS") : QStringLiteral("LENDO SENSORES"));
    badge_->setColor(VynTheme::color(snapshot ? VynTheme::success : VynTheme::mutedText));

    // Reads one snapshot field through a member pointer, or an empty optional when there is no
    // snapshot yet.
    const auto value = [&](auto field) { return snapshot ? (*snapshot).*field : std::optional<double>(); };
    const StressTestService &engine = run.engine();
    struct Content {
        QString caption, icon, text;
    };
    // Entry i fills tile i, so this order must match the tiles. For a CPU target, the fifth entry
    // shows the engine's counts, for example "120 · 0 erros".
    const Content contents[] = {
        {QStringLiteral("USO DA CPU"), QStringLiteral("memory_chip"),
         stressPercent(value(&StressSensorSnapshot::cpuLoadPercent))},
        {QStringLiteral("TEMPERATURA CPU"), QStringLiteral("thermostat"),
         stressTemperature(value(&StressSensorSnapshot::cpuTemperatureC))},
        {QStringLiteral("USO DA GPU"), QStringLiteral("sports_esports_outlined"),
         stressPercent(value(&StressSensorSnapshot::gpuLoadPercent))},
        {QStringLiteral("TEMPERATURA GPU"), QStringLiteral("thermostat"),
         stressTemperature(value(&StressSensorSnapshot::gpuTemperatureC))},
        gpu ? Content{QStringLiteral("POTÊNCIA GPU"), QStringLiteral("bolt"),
                      stressWatts(value(&StressSensorSnapshot::gpuPowerWatts),
                                  value(&StressSensorSnapshot::gpuPowerLimitWatts))}
            : Content{QStringLiteral("BLOCOS VERIFICADOS"), QStringLiteral("checklist"),
                      snapshot ? QString::number(engine.verifiedBlocks()) + QStringLiteral(" · ") +
                                     QString::number(engine.errors()) + QStringLiteral(" erros")
                               : QStringLiteral("Indisponível")},
    };
    for (int i = 0; i < tiles_.size(); ++i) {
        setIcon(tiles_[i].icon, contents[i].icon, 20, tileAccent);
        tiles_[i].caption->setText(contents[i].caption);
        tiles_[i].value->setText(contents[i].text);
    }

    const StressVerdict verdict = stressVerdict(run);
    verdict_->setText(verdict.text);
    setIcon(verdictIcon_, verdict.icon, 22, verdict.color);
    // The icon name and verdict colour are also stored as properties, so they can be read back
    // from the widgets.
    verdictIcon_->setProperty("iconName", verdict.icon);
    // The verdict box's border takes the verdict's colour.
    verdictBox_->setStyleSheet(QStringLiteral("#stress-verdict-box { border: 1px solid %1; border-radius: 8px; }")
                                   .arg(VynTheme::color(verdict.color).name()));
    verdictBox_->setProperty("verdictColor", QVariant::fromValue(verdict.color));
    fallbackNote_->setText(verdict.note);
    // An empty note hides the line.
    fallbackNote_->setVisible(!verdict.note.isEmpty());

    const bool lacksTemperature =
        snapshot && !(gpu ? snapshot->gpuTemperatureC : snapshot->cpuTemperatureC).has_value();
    note_->setText(gpu ? gpuNote : cpuNote);
    note_->setVisible(lacksTemperature);
}

// Returns a new widget with no parent, so the caller must place it or take ownership.
QWidget *stressSafetyNotice() {
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(iconLabel(QStringLiteral("health_and_safety_outlined"), 24, VynTheme::warning), 0, Qt::AlignTop);
    row->addWidget(
        plainText(QStringLiteral(
                      "Os testes nunca rodam juntos. A CPU reserva cerca de 25% dos processadores lógicos para o "
                      "Windows, agrega o progresso e reduz a intensidade a 80 °C. A GPU usa ciclos curtos de "
                      "Direct3D 11 e recua a 75 °C ou com FPS crítico. O encerramento ocorre a 85 °C na CPU, 80 °C "
                      "na GPU, por aquecimento rápido, bateria ou perda prolongada do sensor. Sem temperatura, a "
                      "execução fica restrita a 20 segundos e usa intensidade reduzida."),
                  12, 500, VynTheme::secondaryText),
        1);
    VynPanelOptions options;
    options.accent = VynTheme::color(VynTheme::warning);
    auto *panel = new VynPanel(body, options);
    panel->setObjectName(QStringLiteral("stress-safety-notice"));
    return panel;
}

} // namespace vyn
