/*
 * Builds the technical centre screen and refreshes it from a TechnicalCentreController whose
 * changed signal drives present. present updates the loading state and the error panel. It updates
 * the overview, stability and workbench views only when the report generation changes.
 * presentSamples refreshes the live strip and the sensors view on every call. selectView shows one
 * child of the view stack and checks the matching chip. applyActivity keeps the workbench panel
 * active only while the page is active and the workbench view is shown.
 */
#include "features/technical_centre/technical_center_page.h"

#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_parts.h"
#include "features/technical_centre/technical_sensors_view.h"
#include "features/technical_centre/technical_summary_views.h"
#include "features/technical_centre/technical_texts.h"
#include "features/technical_centre/technical_workbench_panel.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace vyn {

namespace {

// Paired by index with stripIcons and with stripValues_. presentSamples writes indices 0 to 5 in
// this order.
const QStringList stripCaptions = {QStringLiteral("SENSORES"), QStringLiteral("CPU"), QStringLiteral("GPU"),
                                   QStringLiteral("TEMPERATURAS"), QStringLiteral("INFORMAÇÕES"),
                                   QStringLiteral("ESTABILIDADE")};
const QStringList stripIcons = {QStringLiteral("radar"), QStringLiteral("processor_board"),
                                QStringLiteral("sports_esports_outlined"), QStringLiteral("bolt"),
                                QStringLiteral("query_stats_rounded"), QStringLiteral("health_and_safety_outlined")};

// Rounds to whole degrees, for example 67.5 gives "68 °C". A missing reading shows a dash.
QString wholeTemperature(std::optional<double> value) {
    return value ? QString::number(std::round(*value), 'f', 0) + QStringLiteral(" °C") : QStringLiteral("—");
}

QString loadOrUnavailable(std::optional<double> value) {
    return percentText(value);
}

} // namespace

// copyText falls back to the system clipboard when the options leave it empty. Both controllers
// are parented to the page.
TechnicalCenterPage::TechnicalCenterPage(TechnicalCenterOptions options, QWidget *parent)
    : QWidget(parent)
    , controller_(new TechnicalCentreController(std::move(options.jobs), options.periods, this))
    , workbench_(new WorkbenchController(std::move(options.workbenchJobs), this))
    , copyText_(options.copyText ? std::move(options.copyText) : systemClipboard()) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScrollPage(22, 1280);
    outer->addWidget(page);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    scanButton_ = keyedButton(QStringLiteral("scan-technical-center"), QStringLiteral("LER ESTA MÁQUINA"),
                              QStringLiteral("refresh_rounded"), true);
    // Each click asks the controller for a new report; present disables the button while loading
    // runs.
    connect(scanButton_, &QPushButton::clicked, controller_, &TechnicalCentreController::loadReport);
    intro_ = new VynPageIntro(QStringLiteral("Central técnica · inventário e telemetria"),
                              QStringLiteral("Diagnóstico completo de bancada em um só lugar."),
                              QStringLiteral("Identifica componentes, monitora sensores, consulta SMART e estabilidade e reúne testes de disco, memória, ameaças, rede e fabricante. A Central separa medição, teste e reparo para entregar um diagnóstico confiável."),
                              scanButton_);
    column->addWidget(intro_);

    progressBar_ = new QProgressBar;
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(5);
    column->addWidget(progressBar_);
    progressLine_ = plainText({}, 12, 500, VynTheme::mutedText);
    column->addWidget(progressLine_);
    errorSlot_ = new QVBoxLayout;
    column->addLayout(errorSlot_);
    column->addWidget(buildStrip());

    // Labels and names follow the order of the views stacked below, so a chip's index is cast
    // straight to View in the lambda.
    static const QStringList labels = {QStringLiteral("RESUMO"), QStringLiteral("SENSORES"), QStringLiteral("BANCADA"),
                                       QStringLiteral("ESTABILIDADE")};
    static const QStringList names = {QStringLiteral("overview"), QStringLiteral("sensors"), QStringLiteral("workbench"),
                                      QStringLiteral("stability")};
    QWidget *chips = choiceChips(labels, names, QStringLiteral("technical-view-"), 0, [this](int index) {
        selectView(View(index));
    });
    // selectView indexes this list by the View value, so chip i stands for view i.
    chips_ = chips->findChildren<QPushButton *>();
    column->addWidget(chips);

    empty_ = messagePanel(QStringLiteral("monitor_heart_outlined"), VynTheme::secondaryText,
                          QStringLiteral("Inicie a leitura para montar o inventário técnico."),
                          QStringLiteral("A consulta é local, somente leitura e não altera BIOS, drivers ou configurações."));
    column->addWidget(empty_);

    views_ = new QWidget;
    auto *stack = new QVBoxLayout(views_);
    stack->setContentsMargins(0, 0, 0, 0);
    overview_ = new TechnicalOverviewView;
    sensors_ = new TechnicalSensorsView;
    stability_ = new TechnicalStabilityView;
    // Only an empty holder is stacked for now; present adds the workbench panel to panelSlot_ once
    // the first report exists.
    auto *panelHolder = new QWidget;
    panelSlot_ = new QVBoxLayout(panelHolder);
    panelSlot_->setContentsMargins(0, 0, 0, 0);
    // Stacked in chip order. selectView picks the visible child by its position among views_'
    // direct children.
    for (QWidget *view : {static_cast<QWidget *>(overview_), static_cast<QWidget *>(sensors_), panelHolder,
                          static_cast<QWidget *>(stability_)})
        stack->addWidget(view);
    column->addWidget(views_);
    column->addStretch(1);
    page->setBody(body);

    connect(overview_, &TechnicalOverviewView::copyRequested, this, &TechnicalCenterPage::copyReport);
    connect(stability_, &TechnicalStabilityView::openStressRequested, this, &TechnicalCenterPage::openStressRequested);
    connect(controller_, &TechnicalCentreController::changed, this, &TechnicalCenterPage::present);
    present();
    // Runs after present. views_ itself stays hidden until a report exists.
    selectView(View::overview);
}

// The breakpoints subtract the horizontal padding, so 1020 − 36 = 984 px gives six columns, 620 −
// 36 = 584 px gives three, and anything narrower gives two.
QWidget *TechnicalCenterPage::buildStrip() {
    // Six tiles per row once the strip (its padding included) is 1,020 px wide, three from 620 px.
    const QMargins padding(18, 14, 18, 14);
    const int sides = padding.left() + padding.right();
    auto *content = new VynCardGrid({}, {{1020 - sides, 6}, {620 - sides, 3}, {0, 2}}, 8, VynCardGridHeight::row);
    for (int i = 0; i < stripCaptions.size(); ++i) {
        auto *tile = new QWidget;
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(iconLabel(stripIcons[i], 18, VynTheme::accent));
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        VynText *caption = plainText(stripCaptions[i], 10, 700, VynTheme::mutedText);
        caption->setWordWrap(false);
        caption->setElided(true);
        VynText *value = plainText({}, 13, 800, VynTheme::text);
        value->setWordWrap(false);
        value->setElided(true);
        value->setObjectName(QStringLiteral("technical-strip-") + QString::number(i));
        text->addWidget(caption);
        text->addWidget(value);
        row->addLayout(text, 1);
        content->addCard(tile);
        stripValues_.append(value);
    }
    strip_ = new VynBrandModule(content, VynTheme::color(VynTheme::secondaryText), padding);
    return strip_;
}

// There is no early return, so the controller receives every call, even with an unchanged value.
void TechnicalCenterPage::setActive(bool active) {
    active_ = active;
    controller_->setActive(active);
    applyActivity();
}

// Before the first report there is no panel, and nothing happens.
void TechnicalCenterPage::applyActivity() {
    if (panel_)
        panel_->setActive(active_ && view_ == View::workbench);
}

void TechnicalCenterPage::selectView(View view) {
    view_ = view;
    // Each direct child is visible only when its position equals the View's integer value.
    const QList<QWidget *> views = views_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *shown : views)
        shown->setVisible(views.indexOf(shown) == int(view));
    for (int i = 0; i < chips_.size(); ++i)
        chips_[i]->setChecked(i == int(view));
    applyActivity();
}

// Does nothing without a report. Otherwise it copies the report's text through copyText_ and shows
// a confirmation.
void TechnicalCenterPage::copyReport() {
    if (!controller_->report())
        return;
    copyText_(controller_->report()->toText());
    VynNotificationHost::of(this)->showMessage(QStringLiteral("Relatório técnico copiado."));
}

// Runs on every changed notification, including progress and sample updates.
void TechnicalCenterPage::present() {
    const bool loading = controller_->isLoading();
    const std::optional<TechnicalMachineReport> &report = controller_->report();
    intro_->titleLabel()->setText(loading ? QStringLiteral("Mapeando completamente esta máquina…")
                                          : QStringLiteral("Diagnóstico completo de bancada em um só lugar."));
    scanButton_->setText(loading ? QStringLiteral("COLETANDO…")
                                 : report ? QStringLiteral("ATUALIZAR LEITURA") : QStringLiteral("LER ESTA MÁQUINA"));
    scanButton_->setIcon(QIcon(vynIconPixmap(vynIcon(loading ? QStringLiteral("hourglass") : QStringLiteral("refresh_rounded")),
                                             16, VynTheme::color(VynTheme::background), devicePixelRatioF())));
    scanButton_->setEnabled(!loading);
    progressBar_->setVisible(loading);
    progressLine_->setVisible(loading);
    const TechnicalScanProgress &progress = controller_->progress();
    progressBar_->setValue(progress.percent);
    progressLine_->setText(QString::number(progress.percent) + QStringLiteral("% · ") + progress.stage);

    // The previous error panel is always discarded first, so at most one is shown and it reflects
    // the current error.
    if (error_) {
        discardWidget(error_);
        error_ = nullptr;
    }
    if (controller_->error()) {
        error_ = messagePanel(QStringLiteral("error_circle"), VynTheme::error, QStringLiteral("Leitura técnica não concluída"),
                              *controller_->error());
        errorSlot_->addWidget(error_);
    }

    // The empty panel shows only when there is neither a report nor a load in progress. During a
    // rescan the old report stays visible.
    empty_->setVisible(!report && !loading);
    views_->setVisible(report.has_value());
    // Comparing generations skips re-presenting the same report on notifications that brought no
    // new one.
    if (report && shownReportGeneration_ != controller_->reportGeneration()) {
        shownReportGeneration_ = controller_->reportGeneration();
        overview_->present(*report);
        stability_->present(*report);
        // Created on the first report and later reused with each new report. applyActivity runs
        // right after creation, so a panel created while its view is selected starts active.
        if (!panel_) {
            panel_ = new TechnicalWorkbenchPanel(*workbench_, *report, copyText_);
            connect(panel_, &TechnicalWorkbenchPanel::openStressRequested, this, &TechnicalCenterPage::openStressRequested);
            panelSlot_->addWidget(panel_);
            applyActivity();
        } else {
            panel_->setMachineReport(*report);
        }
    }
    presentSamples();
}

void TechnicalCenterPage::presentSamples() {
    const std::optional<StressSensorSnapshot> &sample = controller_->snapshot();
    const std::optional<TechnicalMachineReport> &report = controller_->report();
    // Index 0 shows the live label as soon as any sample exists, otherwise a connecting label.
    stripValues_[0]->setText(sample ? QStringLiteral("AO VIVO · ~1 S") : QStringLiteral("CONECTANDO"));
    stripValues_[1]->setText(loadOrUnavailable(sample ? sample->cpuLoadPercent : std::nullopt));
    stripValues_[2]->setText(loadOrUnavailable(sample ? sample->gpuLoadPercent : std::nullopt));
    // CPU and GPU temperatures share one tile, for example 64.4 and 71.5 give "64 °C / 72 °C".
    stripValues_[3]->setText(wholeTemperature(sample ? sample->cpuTemperatureC : std::nullopt) + QStringLiteral(" / ") +
                             wholeTemperature(sample ? sample->gpuTemperatureC : std::nullopt));
    if (report) {
        // Widened to qint64 before adding, for example 2 stability signals and 1 disk warning give
        // "3 ALERTA(S)". A total of zero shows the no-alerts text.
        const qint64 alerts = qint64{stabilitySignals(report->stability)} + report->diskWarnings();
        stripValues_[4]->setText(QString::number(report->informationCount()) + QStringLiteral(" ITENS"));
        stripValues_[5]->setText(alerts ? QString::number(alerts) + QStringLiteral(" ALERTA(S)") : QStringLiteral("SEM ALERTAS"));
        // The strip's accent follows the report's overall severity and returns to the neutral
        // colour when there is no report.
        strip_->setAccent(VynTheme::color(severityColor(report->overallSeverity())));
    } else {
        stripValues_[4]->setText(QStringLiteral("AGUARDANDO"));
        stripValues_[5]->setText(QStringLiteral("AGUARDANDO"));
        strip_->setAccent(VynTheme::color(VynTheme::secondaryText));
    }
    // The sensors view receives the sample, which may be empty, together with the controller's
    // histories.
    sensors_->present(sample, controller_->histories());
}

} // namespace vyn
