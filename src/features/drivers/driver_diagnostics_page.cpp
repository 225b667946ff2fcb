#include "features/drivers/driver_diagnostics_page.h"

#include "features/drivers/driver_analysis_section.h"
#include "features/drivers/driver_inventory_panel.h"
#include "features/drivers/driver_parts.h"
#include "features/drivers/driver_problems_section.h"
#include "features/drivers/driver_summary_grid.h"
#include "features/drivers/driver_updates_section.h"
#include "features/shared/page_parts.h"
#include "platform/link_opener.h"
#include "widgets/vyn_kit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vyn {

namespace {

bool isOpenableTarget(const QString &target) {
    return target == AvailableUpdatesSection::windowsUpdatePage() ||
           target == AvailableUpdatesSection::optionalUpdatesPage() || isDriverSupportAddress(target);
}

// The bar and the line "<percent>% · <stage>", " (estimado)" after an estimated value.
QWidget *progressBlock(const TechnicalScanProgress &progress) {
    auto *block = new VynProgressBlock(QStringLiteral("driver-scan-progress"),
                                       VynProgressLook{.estimateMark = VynEstimateMark::afterStage});
    block->setProgress(progress.percent, progress.stage, progress.estimated);
    return block;
}

} // namespace

DriverDiagnosticsPage::DriverDiagnosticsPage(DriverDiagnosticsPageOptions options, QWidget *parent)
    : QWidget(parent)
    , options_(std::move(options))
    , page_(new ScrollPage(margin, maximumContentWidth)) {
    DriverDiagnosticsController::Jobs jobs =
        options_.jobs.scan ? options_.jobs : DriverDiagnosticsController::jobsOf(options_.service);
    controller_ = new DriverDiagnosticsController(std::move(jobs), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    connect(controller_, &DriverDiagnosticsController::changed, this, &DriverDiagnosticsPage::render);
    render();
}

void DriverDiagnosticsPage::openExternal(const QString &target) {
    platform::LinkOpener &opener = options_.opener ? *options_.opener : platform::defaultLinkOpener();
    if (isOpenableTarget(target) && opener.openWithExplorer(QUrl(target)))
        return;
    VynNotificationHost::of(this)->showMessage(QStringLiteral("Não foi possível abrir este suporte."));
}

void DriverDiagnosticsPage::render() {
    const bool busy = controller_->isScanning();
    const auto &report = controller_->report();

    // A rebuild while the user types in the filter gives the focus back to the new field.
    const QLineEdit *oldField = page_->body() ? page_->body()->findChild<QLineEdit *>(QStringLiteral("driver-filter"))
                                              : nullptr;
    const bool filterHadFocus = oldField && oldField->hasFocus();
    const int filterCursor = oldField ? oldField->cursorPosition() : 0;

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QPushButton *scanButton =
        iconButton(busy ? QStringLiteral("CONSULTANDO…")
                   : report ? QStringLiteral("VERIFICAR NOVAMENTE")
                            : QStringLiteral("VERIFICAR DRIVERS"),
                   busy ? QStringLiteral("sync_arrows") : QStringLiteral("magnifier"), VynButtonKind::filled, 18,
                   VynTheme::color(VynTheme::background));
    scanButton->setObjectName(QStringLiteral("scan-drivers"));
    scanButton->setEnabled(!busy);
    connect(scanButton, &QPushButton::clicked, controller_, [this] { controller_->scan(); });
    column->addWidget(new VynPageIntro(
        QStringLiteral("Ferramenta técnica · Windows Update"),
        busy ? QStringLiteral("Consultando dispositivos e atualizações…")
             : QStringLiteral("Drivers: problemas e versões disponíveis."),
        QStringLiteral("Analisa todos os dispositivos e drivers locais — inclusive os que estão sem driver — e "
                       "cruza erros, assinatura, metadados, drivers genéricos e componentes críticos antigos com o "
                       "Windows Update."),
        scanButton));

    const auto block = [column](QWidget *widget) {
        addGap(column, 16);
        column->addWidget(widget);
    };
    if (busy)
        block(progressBlock(controller_->progress()));
    block(new DriverAccuracyNotice);
    if (const auto &error = controller_->errorMessage())
        block(new DriverMessage(QStringLiteral("error_circle"), VynTheme::error,
                                QStringLiteral("Consulta não concluída"), *error));
    if (report) {
        const DriverOpen onOpen = [this](const QString &target) { openExternal(target); };
        block(new DriverSummaryGrid(*report));
        block(new IndependentDriverAnalysisSection(*report, onOpen));
        if (report->updateError)
            block(new DriverMessage(QStringLiteral("cloud_off"), VynTheme::warning,
                                    QStringLiteral("Windows Update indisponível"),
                                    QStringLiteral("O inventário local foi concluído, mas a busca por versões novas "
                                                   "falhou: ") +
                                        *report->updateError));
        if (report->queryFailure)
            block(new DriverMessage(QStringLiteral("warning_amber"), VynTheme::warning,
                                    QStringLiteral("Parte do inventário não foi lida"),
                                    report->queryFailure->text() +
                                        QStringLiteral(" A lista mostra os dispositivos que o Windows informou com "
                                                       "problema.")));
        if (report->includeOnlineUpdates && !report->updateError)
            block(new AvailableUpdatesSection(*report, onOpen));
        block(new DeviceProblemsSection(*report, onOpen));
        auto *inventory = new DriverInventoryPanel(*report, query_);
        connect(inventory, &DriverInventoryPanel::queryChanged, this, [this](const QString &query) { query_ = query; });
        block(inventory);
        if (filterHadFocus) {
            inventory->filterField()->setFocus();
            inventory->filterField()->setCursorPosition(filterCursor);
        }
    }
    column->addStretch(1);
    page_->setBody(body);
}

} // namespace vyn
