/*
 * Shows the technician workbench from a WorkbenchController's state and rebuilds the whole view in
 * render each time the controller emits changed. The header holds the triage button and a title
 * that names any running operation. Below it come the progress bar and stage line while the
 * controller is busy, then any error, the six section chips with the copy button when a report
 * exists, and the selected section built by buildWorkbenchSection. Buttons and section callbacks
 * reach the controller or the panel through guarded lambdas. The chosen section index lives in the
 * panel, so it survives every rebuild.
 */
#include "features/technical_centre/technical_workbench_panel.h"

#include "features/shared/page_parts.h"
#include "features/technical_centre/technical_parts.h"
#include "features/technical_centre/workbench_controller.h"
#include "features/technical_centre/workbench_sections.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vyn {

TechnicalWorkbenchPanel::TechnicalWorkbenchPanel(WorkbenchController &controller, TechnicalMachineReport machineReport,
                                                 CopyText copyText, QWidget *parent)
    : QWidget(parent)
    , controller_(controller)
    , machineReport_(std::move(machineReport))
    , copyText_(std::move(copyText))
    , column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(14);
    // Every controller change, each progress tick included, rebuilds the whole body through
    // render.
    connect(&controller_, &WorkbenchController::changed, this, &TechnicalWorkbenchPanel::render);
    // Opener failures arrive only through this signal. They show as a transient notification and
    // are not kept in the rebuilt body.
    connect(&controller_, &WorkbenchController::openFailed, this,
            [this](const QString &message) { VynNotificationHost::of(this)->showMessage(message); });
    // The first build happens here, so the header and the empty state show before the controller
    // emits anything.
    render();
}

void TechnicalWorkbenchPanel::setActive(bool active) {
    // In the controller, a switch from inactive to active starts a triage only when there is no
    // report and none is running.
    controller_.setActive(active);
}

void TechnicalWorkbenchPanel::setMachineReport(TechnicalMachineReport machineReport) {
    machineReport_ = std::move(machineReport);
    render();
}

void TechnicalWorkbenchPanel::copyReport() {
    // Without a report there is nothing to copy, so no text is copied and no notification is
    // shown.
    if (!controller_.report())
        return;
    copyText_(controller_.reportText());
    VynNotificationHost::of(this)->showMessage(QStringLiteral("Relatório da bancada copiado."));
}

QWidget *TechnicalWorkbenchPanel::buildHeader() {
    // busy covers both a triage and a running test, so the scan button is disabled during either.
    // The "ANALISANDO…" label appears only for the triage itself.
    const bool busy = controller_.isBusy();
    QPushButton *scan = keyedButton(QStringLiteral("scan-technical-workbench"),
                                    controller_.isScanning() ? QStringLiteral("ANALISANDO…") : QStringLiteral("ATUALIZAR TRIAGEM"),
                                    busy ? QStringLiteral("hourglass") : QStringLiteral("refresh_rounded"), true);
    scan->setEnabled(!busy);
    connect(scan, &QPushButton::clicked, &controller_, &WorkbenchController::scan);
    // While a test runs, the title names it through workbenchOperationName, giving "Executando " +
    // that name + "…". Otherwise the fixed tagline shows.
    const QString title = controller_.runningKey()
        ? QStringLiteral("Executando ") + workbenchOperationName(*controller_.runningKey()) + QStringLiteral("…")
        : QStringLiteral("Tudo que o técnico precisa, organizado por função.");
    return new VynPageIntro(QStringLiteral("Bancada VYN · diagnóstico por componente"), title,
                            QStringLiteral("Sensores e inventário ficam nas seções anteriores. Aqui estão os testes de armazenamento, memória, ameaças, rede e os diagnósticos oficiais de firmware — sem repetir a mesma ferramenta com outro botão."),
                            scan);
}

void TechnicalWorkbenchPanel::render() {
    // Everything is built afresh from the controller's state on each call. The outer column goes
    // through discardItems before the new body is added to it.
    discardItems(column_);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(buildHeader());

    // Progress shows during a triage or a test. percent is placed on a 0–100 bar, so values
    // outside that range are clamped by the bar.
    if (controller_.isBusy()) {
        const TechnicalScanProgress &progress = controller_.progress();
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("workbench-progress"));
        bar->setRange(0, 100);
        bar->setValue(progress.percent);
        bar->setTextVisible(false);
        bar->setFixedHeight(5);
        column->addWidget(bar);
        column->addWidget(plainText(workbenchProgressLine(progress.percent, progress.estimated, progress.stage), 12, 500,
                                    VynTheme::mutedText));
    }
    if (controller_.error())
        column->addWidget(messagePanel(QStringLiteral("error_circle"), VynTheme::error,
                                       QStringLiteral("A operação não foi concluída"), *controller_.error()));

    // The order of both lists must follow WorkbenchSection, because the chip index becomes
    // section_ and is cast straight to the enum. Index 0 is the overview, which matches section_'s
    // default.
    static const QStringList labels = {QStringLiteral("PAINEL"), QStringLiteral("DISCOS"), QStringLiteral("MEMÓRIA"),
                                       QStringLiteral("PROTEÇÃO"), QStringLiteral("REDE"), QStringLiteral("FABRICANTE")};
    static const QStringList names = {QStringLiteral("overview"), QStringLiteral("disks"), QStringLiteral("memory"),
                                      QStringLiteral("security"), QStringLiteral("network"), QStringLiteral("manufacturer")};
    // A chip or a card may call select after the panel is gone. The QPointer turns such a call
    // into a no-op instead of touching a destroyed panel.
    QPointer<TechnicalWorkbenchPanel> self(this);
    const auto select = [self](int index) {
        if (!self)
            return;
        self->section_ = index;
        self->render();
    };
    auto *selector = new QHBoxLayout;
    selector->addWidget(choiceChips(labels, names, QStringLiteral("workbench-section-"), section_, select), 1);
    // The copy button shows only under the same condition copyReport checks, so clicking it always
    // has a report to copy.
    if (controller_.report()) {
        QPushButton *copy = keyedButton(QStringLiteral("copy-workbench-report"), QStringLiteral("COPIAR LAUDO DA BANCADA"),
                                        QStringLiteral("pdf_document"), false);
        connect(copy, &QPushButton::clicked, this, &TechnicalWorkbenchPanel::copyReport);
        selector->addWidget(copy, 0, Qt::AlignRight | Qt::AlignTop);
    }
    column->addLayout(selector);

    // The context holds pointers into the controller's report and into machineReport_, and the
    // section reads them while it is built. The stored closures capture only guarded pointers or
    // the select lambda.
    if (const auto &report = controller_.report()) {
        WorkbenchSectionContext context;
        context.report = &*report;
        context.machineReport = &machineReport_;
        context.runningKey = controller_.runningKey();
        context.results = &controller_.results();
        context.selectSection = select;
        context.openStress = [self] {
            if (self)
                Q_EMIT self->openStressRequested();
        };
        // Each controller action goes through a QPointer, so a button clicked after the controller
        // is destroyed does nothing.
        WorkbenchController *controller = &controller_;
        QPointer<WorkbenchController> guard(controller);
        context.runTest = [guard](const QString &key) {
            if (guard)
                guard->runTest(key);
        };
        context.openOfficial = [guard](const OfficialDiagnosticOption &option) {
            if (guard)
                guard->openOfficialDiagnostic(option);
        };
        context.openMemoryDiagnostic = [guard] {
            if (guard)
                guard->openWindowsMemoryDiagnostic();
        };
        context.relaunch = [guard] {
            if (guard)
                guard->relaunchAsAdministrator();
        };
        column->addWidget(buildWorkbenchSection(WorkbenchSection(section_), context));
    } else if (!controller_.isScanning()) {
        column->addWidget(messagePanel(QStringLiteral("info_rounded"), VynTheme::secondaryText,
                                       QStringLiteral("A bancada ainda não foi preparada"),
                                       QStringLiteral("Clique em Atualizar triagem para identificar volumes, memória, proteção, rede e fabricante.")));
    }
    // The freshly built body is the only widget this call adds to the outer column.
    column_->addWidget(body);
}

} // namespace vyn
