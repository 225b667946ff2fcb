/*
 * Builds the verdict messages of the integrity screen. IntegrityMessage wraps one panel from
 * messagePanel in a margin-free layout and keeps its title and colour, so the chosen verdict can
 * be read back without looking inside the panel. integritySummary and repairSummary each test a
 * report's flags in a fixed order and return a new message with no parent, which whoever adds it
 * to a layout then owns.
 */
#include "features/integrity/integrity_messages.h"

#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vyn {

IntegrityMessage::IntegrityMessage(const QString &iconName, QRgb color, const QString &title, const QString &text,
                                   QWidget *parent)
    : QWidget(parent)
    , title_(title)
    , color_(color) {
    // The title and colour kept in the members above are the same ones passed to the panel, so
    // title() and color() always match what is drawn.
    setObjectName(QStringLiteral("integrity-message"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(messagePanel(iconName, color, title, text, {24, 14.5, 0.45}));
}

IntegrityMessage *integritySummary(const SystemIntegrityReport &report) {
    // The order of the checks matters: an unelevated report with problems is caught first, then an
    // elevated healthy one, then any other elevated one, and last an unelevated one without
    // problems. For example, with isAdministrator false and hasProblems false, the first three
    // tests fail and the last message still asks to reopen as administrator.
    if (!report.isAdministrator && report.hasProblems())
        return new IntegrityMessage(QStringLiteral("report_problem"), VynTheme::warning,
                                    QStringLiteral("Sinais encontrados; análise oficial pendente"),
                                    QStringLiteral("A análise independente encontrou pontos para revisar. Reabra como "
                                                   "administrador para incluir DISM e SFC."));
    if (report.isAdministrator && report.isHealthy())
        return new IntegrityMessage(QStringLiteral("verified"), VynTheme::success,
                                    QStringLiteral("Integridade aprovada"),
                                    QStringLiteral("As verificações oficiais e a análise independente terminaram sem "
                                                   "alertas."));
    // Reached only by an elevated report that is not healthy, whatever hasProblems says.
    if (report.isAdministrator)
        return new IntegrityMessage(QStringLiteral("report_problem"), VynTheme::warning,
                                    QStringLiteral("Revisão técnica necessária"),
                                    QStringLiteral("Um ou mais resultados exigem análise antes de qualquer reparo."));
    return new IntegrityMessage(QStringLiteral("admin_shield"), VynTheme::warning,
                                QStringLiteral("Análise independente concluída"),
                                QStringLiteral("Nenhum sinal adicional foi encontrado. Reabra como administrador para "
                                               "também executar DISM e SFC."));
}

IntegrityMessage *repairSummary(const SystemRepairReport &report) {
    // Failure is tested before the restart flag, so a failed repair that also recommends a restart
    // shows only the warning.
    if (!report.succeeded())
        return new IntegrityMessage(QStringLiteral("report_problem"), VynTheme::warning,
                                    QStringLiteral("Reparo concluído com pontos para revisar"),
                                    QStringLiteral("Uma ou mais etapas não conseguiram corrigir tudo. Revise os "
                                                   "detalhes antes de repetir a operação."));
    if (report.rebootRecommended())
        return new IntegrityMessage(QStringLiteral("restart"), VynTheme::success,
                                    QStringLiteral("Reparo concluído · reinicialização recomendada"),
                                    QStringLiteral("DISM e SFC terminaram. Reinicie o computador para aplicar todas "
                                                   "as alterações pendentes."));
    // Reached only when the repair succeeded and no restart is recommended.
    return new IntegrityMessage(QStringLiteral("verified"), VynTheme::success,
                                QStringLiteral("Reparo do Windows concluído"),
                                QStringLiteral("As ferramentas nativas concluíram os reparos possíveis sem indicar "
                                               "reinicialização pendente."));
}

} // namespace vyn
