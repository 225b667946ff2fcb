/*
 * Shows the Windows integrity screen as a column with up to three parts: the intro header with its
 * buttons, then the general diagnostic panel or the Windows view, then a closing stretch. The
 * controller runs the scan and repair work. Each of its changed signals calls render, which
 * rebuilds the intro and the Windows view from the controller's state, and creates or drops the
 * general panel as showGeneral_ requires. The page's buttons call the controller directly, or go
 * through repair and toggleView, which refuse while work runs, a confirmation is open, or a
 * general run is going. Replaced parts are hidden at once but deleted later, since the click that
 * starts a rebuild can come from inside the part being replaced.
 */
#include "features/integrity/system_integrity_page.h"

#include "features/integrity/general_diagnostic_panel.h"
#include "features/integrity/integrity_messages.h"
#include "features/integrity/integrity_method_grid.h"
#include "features/integrity/integrity_result_card.h"
#include "features/integrity/repair_confirmation_dialog.h"
#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vyn {

namespace {

// Filled buttons get their icon in the background colour so it stands out on the fill; other kinds
// use the text colour. The key becomes the object name, which is how the button can be found by
// name.
QPushButton *pageButton(const QString &key, const QString &text, const QString &icon, VynButtonKind kind) {
    const QColor iconColor = VynTheme::color(kind == VynButtonKind::filled ? VynTheme::background : VynTheme::text);
    QPushButton *button = iconButton(text, icon, kind, 18, iconColor);
    button->setObjectName(key);
    return button;
}

// The header's buttons: one row when there is room for it, wrapped when narrower.
class ButtonRow : public QWidget {
public:
    // Gives the size of the buttons in a single row: the sum of the children's widths plus one gap
    // between neighbours, and the tallest child's height. For example, widths 160, 150 and 200
    // give 160+10+150+10+200 = 530.
    QSize sizeHint() const override {
        int width = 0;
        int height = 0;
        // Direct children only, so the buttons' own inner widgets are not counted.
        for (const QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            width += child->sizeHint().width() + (width > 0 ? gap : 0);
            height = std::max(height, child->sizeHint().height());
        }
        return {width, height};
    }
    bool hasHeightForWidth() const override { return true; }
    // Delegates to the layout installed on the row (the FlowLayout in buildIntro), which works out
    // the wrapped height, so a layout must be set before the row is laid out.
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

    static constexpr int gap = 10;
};

// The bar and the line "<percent>% · <stage>", with no estimate mark.
QWidget *progressBlock(const TechnicalScanProgress &progress) {
    auto *block = new VynProgressBlock(QStringLiteral("system-integrity-progress"));
    block->setProgress(progress.percent, progress.stage, progress.estimated);
    return block;
}

} // namespace

SystemIntegrityPage::SystemIntegrityPage(SystemIntegrityPageOptions options, QWidget *parent)
    : QWidget(parent)
    , options_(std::move(options))
    , page_(new ScrollPage(margin, maximumContentWidth))
    , showGeneral_(options_.showGeneralDiagnostic) {
    // The empty callback is filled before the jobs are built, so jobsOf always receives a
    // callable.
    if (!options_.exitProgram)
        options_.exitProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };
    // A given jobs set counts only when its scan is set; otherwise every job comes from the
    // service and exitProgram.
    SystemIntegrityController::Jobs jobs =
        options_.jobs.scan ? options_.jobs : SystemIntegrityController::jobsOf(options_.service, options_.exitProgram);
    controller_ = new SystemIntegrityController(std::move(jobs), this);

    auto *body = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The stretch starts as the column's only item and stays last; replacePart inserts content
    // before it, so the parts sit at the top.
    column_->addStretch(1);
    page_->setBody(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // Every controller change rebuilds the page; the direct call below builds the initial state.
    connect(controller_, &SystemIntegrityController::changed, this, &SystemIntegrityPage::render);
    render();
}

SystemIntegrityPage::~SystemIntegrityPage() = default;

void SystemIntegrityPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Runs only on the first show, so returning to the page does not start a second repair.
    if (firstFrameDone_)
        return;
    firstFrameDone_ = true;
    if (options_.autoStartRepair)
        QTimer::singleShot(0, this, [this] { controller_->repair(true); });
}

void SystemIntegrityPage::repair(bool skipConfirmation) {
    // confirming_ keeps a second click from opening another dialog while one is still open.
    if (controller_->isBusy() || confirming_)
        return;
    if (skipConfirmation) {
        controller_->repair();
        return;
    }
    confirming_ = true;
    VynDialog *dialog = openRepairConfirmation(this);
    // Result 1 is the dialog's confirm button and 0 is cancel; the flag is cleared either way, so
    // the repair can be asked for again.
    connect(dialog, &VynDialog::finished, this, [this](int result) {
        confirming_ = false;
        if (result == 1)
            controller_->repair();
    });
}

bool SystemIntegrityPage::isGeneralRunning() const {
    // The cast yields null when the panel is not a GeneralDiagnosticPanel or the QPointer has been
    // cleared, and in both cases no run is reported.
    const auto *panel = qobject_cast<const GeneralDiagnosticPanel *>(generalPanel_.data());
    return panel && panel->isRunning();
}

void SystemIntegrityPage::toggleView() {
    // Switching is refused during a scan, a repair or a general run, since switching away drops
    // the general panel and rebuilds the view.
    if (controller_->isBusy() || isGeneralRunning())
        return;
    showGeneral_ = !showGeneral_;
    render();
}

void SystemIntegrityPage::replacePart(QWidget *&current, QWidget *replacement) {
    // The index is -1 when nothing stands there yet. In that case the intro goes to 0 and other
    // parts go before the stretch: with a column of [intro, stretch], count 2 gives position 1.
    const int index = current ? column_->indexOf(current) : -1;
    if (current) {
        current->hide();
        current->deleteLater();
    }
    current = replacement;
    if (!replacement)
        return;
    // The intro comes first; the Windows view stands before the closing stretch.
    column_->insertWidget(index >= 0 ? index : (replacement == intro_ ? 0 : column_->count() - 1), replacement);
    // Shown at once, in the same layout pass that drops the old part: the column keeps its height, and the
    // reader's scroll position with it.
    replacement->show();
}

void SystemIntegrityPage::render() {
    // The intro is rebuilt first, because the general panel is placed right after it at
    // indexOf(intro_) + 1.
    replacePart(intro_, buildIntro());
    // The panel is built once per general showing and then survives later renders, so its run and
    // report stay in place; without a factory the general view shows only the header.
    if (showGeneral_ && !generalPanel_ && options_.generalPanel) {
        generalPanel_ = options_.generalPanel(options_.autoStartGeneralDiagnostic);
        generalPanel_->setObjectName(generalPanel_->objectName().isEmpty() ? QStringLiteral("general-diagnostic-panel")
                                                                           : generalPanel_->objectName());
        if (auto *panel = qobject_cast<GeneralDiagnosticPanel *>(generalPanel_.data()))
            connect(panel, &GeneralDiagnosticPanel::runningChanged, this, &SystemIntegrityPage::render);
        column_->insertWidget(column_->indexOf(intro_) + 1, generalPanel_);
        generalPanel_->show();
    } else if (!showGeneral_ && generalPanel_) {
        // The Windows view drops the panel with its steps and report; the next general view starts afresh.
        QWidget *panel = std::exchange(generalPanel_, nullptr);
        column_->removeWidget(panel);
        panel->hide();
        panel->deleteLater();
    }
    // On the general view, null removes the old Windows view and inserts nothing.
    replacePart(windowsView_, showGeneral_ ? nullptr : buildWindowsView());
}

QWidget *SystemIntegrityPage::buildIntro() {
    const SystemIntegrityController &work = *controller_;
    // Scan and repair are disabled while busy or on the general view; their labels and the title
    // check repairing before scanning.
    const bool busy = work.isBusy();

    auto *trailing = new ButtonRow;
    auto *buttons = new FlowLayout(ButtonRow::gap, ButtonRow::gap, trailing);
    buttons->setRowAlignment(Qt::AlignRight);
    QPushButton *scan = pageButton(
        QStringLiteral("run-system-integrity"),
        work.isScanning() ? QStringLiteral("ANALISANDO…")
        : work.report()   ? QStringLiteral("ANALISAR NOVAMENTE")
                          : QStringLiteral("INICIAR ANÁLISE"),
        work.isScanning() ? QStringLiteral("hourglass") : QStringLiteral("health_and_safety_outlined"),
        VynButtonKind::filled);
    scan->setEnabled(!busy && !showGeneral_);
    // Scanning needs no confirmation, so the click goes straight to the controller.
    connect(scan, &QPushButton::clicked, controller_, [this] { controller_->scan(); });
    QPushButton *repairButton =
        pageButton(QStringLiteral("repair-windows"),
                   work.isRepairing() ? QStringLiteral("REPARANDO…") : QStringLiteral("REPARAR WINDOWS"),
                   QStringLiteral("build_circle_outlined"), VynButtonKind::outlined);
    repairButton->setEnabled(!busy && !showGeneral_);
    // Repair goes through the page so the confirmation dialog opens first.
    connect(repairButton, &QPushButton::clicked, this, [this] { repair(); });
    QPushButton *toggle = pageButton(
        QStringLiteral("open-general-diagnostic"),
        showGeneral_ ? QStringLiteral("VOLTAR À ANÁLISE DO WINDOWS") : QStringLiteral("ANÁLISE GERAL"),
        showGeneral_ ? QStringLiteral("arrow_back") : QStringLiteral("fact_check"), VynButtonKind::outlined);
    // A general run under way keeps its view: leaving would drop the panel that shows it.
    toggle->setEnabled(!busy && !isGeneralRunning());
    connect(toggle, &QPushButton::clicked, this, &SystemIntegrityPage::toggleView);
    buttons->addWidget(scan);
    buttons->addWidget(repairButton);
    buttons->addWidget(toggle);

    const QString title = work.isRepairing() ? QStringLiteral("Reparando componentes do Windows…")
                          : work.isScanning() ? QStringLiteral("Verificando a integridade do Windows…")
                                              : QStringLiteral("Encontre corrupção antes de reparar.");
    return new VynPageIntro(
        QStringLiteral("Ferramenta técnica · diagnóstico e reparo controlado"), title,
        QStringLiteral("Analise primeiro e, quando você autorizar, use DISM e SFC para reparar o Windows. O VYN Core "
                       "não instala drivers, não remove aplicativos e não apaga arquivos pessoais nesta operação."),
        trailing);
}

QWidget *SystemIntegrityPage::buildWindowsView() {
    const SystemIntegrityController &work = *controller_;
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Each part is preceded by a gap: 16 px by default, 12 px between result cards.
    const auto block = [column](QWidget *widget, int gap = 16) {
        addGap(column, gap);
        column->addWidget(widget);
    };

    // Order: progress while busy, the method grid, any error, the repair report with its steps,
    // then the scan report, so both reports can be shown together.
    if (work.isBusy())
        block(progressBlock(work.progress()));
    block(new IntegrityMethodGrid);
    if (const auto &error = work.errorMessage())
        block(new IntegrityMessage(QStringLiteral("error_circle"), VynTheme::error,
                                   QStringLiteral("Diagnóstico não concluído"), *error));
    if (const auto &repair = work.repairReport()) {
        block(repairSummary(*repair));
        for (const IntegrityCheckResult &step : repair->steps())
            block(new IntegrityResultCard(step), 12);
    }
    if (const auto &report = work.report()) {
        block(integritySummary(*report));
        if (!report->isAdministrator) {
            QPushButton *relaunch = pageButton(QStringLiteral("relaunch-as-administrator"),
                                               work.isRelaunching()
                                                   ? QStringLiteral("AGUARDANDO PERMISSÃO…")
                                                   : QStringLiteral("REABRIR COMO ADMINISTRADOR"),
                                               QStringLiteral("admin_shield"), VynButtonKind::filled);
            // Never while a scan or repair runs: the relaunch ends this program.
            relaunch->setEnabled(!work.isBusy());
            connect(relaunch, &QPushButton::clicked, controller_, [this] { controller_->relaunchAsAdministrator(); });
            // The relaunch row is added without a gap; its 12 px top margin stands in for one.
            auto *row = new QHBoxLayout;
            row->setContentsMargins(0, 12, 0, 0);
            row->addWidget(relaunch);
            row->addStretch(1);
            column->addLayout(row);
        }
        for (const IntegrityCheckResult &check : report->checks)
            block(new IntegrityResultCard(check), 12);
    }
    return view;
}

} // namespace vyn
