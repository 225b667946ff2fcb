/*
 * Builds the Windows Update block of a driver report from two lists the report gives: the updates
 * Windows offers and the optional catalogue candidates. The constructor reads both lists once. It
 * picks the accent colour, the button target and the title from which of the lists is non-empty,
 * then stacks one row per update with the report's support link for it. The same open callback
 * serves the rows and the settings button, so the caller decides how a page or a link is launched.
 */
#include "features/drivers/driver_updates_section.h"

#include "features/drivers/driver_rows.h"
#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

QString AvailableUpdatesSection::windowsUpdatePage() {
    return QStringLiteral("ms-settings:windowsupdate");
}

QString AvailableUpdatesSection::optionalUpdatesPage() {
    return QStringLiteral("ms-settings:windowsupdate-optionalupdates");
}

AvailableUpdatesSection::AvailableUpdatesSection(const DriverDiagnosticReport &report, DriverOpen onOpen,
                                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("driver-available-updates"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without the online lookup, or after it failed, the widget keeps its empty layout and a fixed
    // height of zero, so it takes no room in the report.
    if (!report.includeOnlineUpdates || report.updateError) {
        setFixedHeight(0);
        return;
    }
    const QList<AvailableDriverUpdate> offered = report.offeredUpdates();
    const QList<AvailableDriverUpdate> candidates = report.optionalCatalogCandidates();
    // Offered updates win over candidates. With 2 offered and 3 candidates the accent is the
    // warning colour, with 0 and 3 it is the information blue, and with none at all it is success.
    const QRgb accent = !offered.isEmpty()      ? VynTheme::warning
                        : !candidates.isEmpty() ? driverInformationBlue
                                                : VynTheme::success;

    QPushButton *settings =
        iconButton(candidates.isEmpty() ? QStringLiteral("WINDOWS UPDATE") : QStringLiteral("ATUALIZAÇÕES OPCIONAIS"),
                   QStringLiteral("open_in_new_rounded"), VynButtonKind::outlined, 16,
                   VynTheme::color(VynTheme::text));
    settings->setObjectName(QStringLiteral("open-windows-update"));
    // The button goes to the optional updates page whenever candidates exist, even when offered
    // updates exist too, matching the label chosen above.
    const QString page = candidates.isEmpty() ? windowsUpdatePage() : optionalUpdatesPage();
    // The lambda copies the callback and the page, so the click still works after the constructor
    // has returned.
    connect(settings, &QPushButton::clicked, this, [onOpen, page] { onOpen(page); });

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QString title = QStringLiteral("Nenhuma atualização de driver oferecida");
    if (!offered.isEmpty())
        title = QString::number(offered.size()) + QStringLiteral(" atualização(ões) oferecida(s) pelo Windows");
    else if (!candidates.isEmpty())
        title = QStringLiteral("Nenhuma oferecida · ") + QString::number(candidates.size()) +
                QStringLiteral(" candidato(s) opcional(is) no catálogo");
    column->addWidget(new VynSectionTitle(QStringLiteral("Agente oficial do Windows Update"), title, settings));
    addGap(column, 12);

    // Each row gets an 8 px gap above it. The lambda captures the column and the report by
    // reference and is only called inside this constructor.
    const auto addRows = [&](const QList<AvailableDriverUpdate> &updates) {
        for (const AvailableDriverUpdate &update : updates) {
            addGap(column, 8);
            column->addWidget(new DriverUpdateRow(update, report.supportLinkForUpdate(update), onOpen));
        }
    };
    if (offered.isEmpty() && candidates.isEmpty()) {
        column->addWidget(plainText(
            QStringLiteral("O agente do Windows não retornou nenhum pacote de driver pendente nesta consulta."), 13,
            500, VynTheme::secondaryText));
    }
    if (!offered.isEmpty()) {
        column->addWidget(plainText(QStringLiteral("OFERECIDAS PELO WINDOWS"), 11, 800, VynTheme::secondaryText));
        addRows(offered);
    }
    if (!candidates.isEmpty()) {
        // The 18 px gap separates the two groups and is added only when both groups are shown.
        if (!offered.isEmpty())
            addGap(column, 18);
        column->addWidget(plainText(QStringLiteral("CATÁLOGO OPCIONAL · NÃO CONFIRMADO NA TELA DO WINDOWS"), 11, 800,
                                    driverInformationBlue));
        addGap(column, 6);
        column->addWidget(plainText(
            QStringLiteral("São pacotes que o agente considerou compatíveis, mas que não foram atribuídos nem "
                           "selecionados pelo Windows Update. Não trate como atualização necessária e não instale "
                           "automaticamente."),
            12.5, 500, VynTheme::secondaryText));
        addRows(candidates);
    }
    layout->addWidget(new VynBrandModule(content, VynTheme::color(accent)));
}

} // namespace vyn
