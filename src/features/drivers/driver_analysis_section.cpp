/*
 * Builds the driver health section from a diagnostic report: a title with the score out of 100, a
 * row of count tiles for each category of drivers flagged for review, and up to shownReviewRows
 * rows from the general review list, with a note counting any left over. The score picks one
 * colour, which tints the first tile and the surrounding brand module. Everything is built once in
 * the constructor, and nothing here updates it afterwards.
 */
#include "features/drivers/driver_analysis_section.h"

#include "features/drivers/driver_rows.h"
#include "features/shared/page_parts.h"
#include "widgets/vyn_card_grid.h"
#include "widgets/vyn_kit.h"

#include <QVBoxLayout>

namespace vyn {

// 90 and above is success, 70 to 89 is warning and anything lower is error, so 95, 80 and 69 give
// one of each.
QRgb IndependentDriverAnalysisSection::scoreColor(int score) {
    if (score >= 90)
        return VynTheme::success;
    return score >= 70 ? VynTheme::warning : VynTheme::error;
}

IndependentDriverAnalysisSection::IndependentDriverAnalysisSection(const DriverDiagnosticReport &report,
                                                                   DriverOpen onOpen, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("driver-independent-analysis"));
    const int score = report.healthScore();
    const QRgb color = scoreColor(score);
    // The general review list drives the subtitle, the first tile and the driver rows below.
    const QList<InstalledDriverInfo> review = report.generalReviewDrivers();
    const QString scoreText = QString::number(score) + QStringLiteral("/100");

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The subtitle reports approval when nothing needs review and otherwise gives the count, for
    // example "3 item(ns) para triagem · 72/100".
    column->addWidget(new VynSectionTitle(
        QStringLiteral("Analisador independente VYN"),
        review.isEmpty() ? QString(QStringLiteral("Inventário local aprovado · ") + scoreText)
                         : QString(QString::number(review.size()) + QStringLiteral(" item(ns) para triagem · ") + scoreText)));
    addGap(column, 8);
    column->addWidget(plainText(
        QStringLiteral("A nota resume sinais locais para ajudar o técnico a priorizar a inspeção. Ela não "
                       "substitui a página do fabricante e não afirma, sozinha, que uma versão está "
                       "desatualizada."),
        13, 500, VynTheme::secondaryText));
    addGap(column, 14);

    figures_ = new VynCardGrid({}, {{1000, 4}, {700, 3}, {0, 2}}, 10, VynCardGridHeight::row, VynCardGridSizing::tiles());
    // Each tile shows a count and a caption, and its colour comes from driverCountColor given the
    // count and the colour passed as nonZero.
    const auto countTile = [&](const QString &icon, const QString &label, qsizetype count, const QString &caption,
                               QRgb nonZero) {
        figures_->addCard(driverMetric(icon, label, QString::number(count), caption, driverCountColor(count, nonZero)));
    };
    // The triage tile uses the score colour; the other four tiles use the warning colour.
    countTile(QStringLiteral("query_stats_rounded"), QStringLiteral("TRIAGEM"), review.size(),
              QStringLiteral("itens para revisão técnica"), color);
    countTile(QStringLiteral("globe"), QStringLiteral("REDE / INTERNET"), report.networkReviewDrivers().size(),
              QStringLiteral("LAN ou Wi-Fi para revisar"), VynTheme::warning);
    countTile(QStringLiteral("info_rounded"), QStringLiteral("CADASTRO"), report.incompleteMetadataDrivers().size(),
              QStringLiteral("metadados incompletos"), VynTheme::warning);
    countTile(QStringLiteral("blur"), QStringLiteral("GENÉRICOS"), report.genericFallbackDrivers().size(),
              QStringLiteral("possíveis drivers provisórios"), VynTheme::warning);
    countTile(QStringLiteral("hourglass"), QStringLiteral("CRÍTICOS ANTIGOS"), report.oldCriticalDrivers().size(),
              QStringLiteral("GPU, rede, áudio e armazenamento"), VynTheme::warning);
    column->addWidget(figures_);
    addGap(column, 14);

    if (review.isEmpty()) {
        column->addWidget(plainText(
            QStringLiteral("Não foram encontrados erros ativos, ausência de driver, assinatura ausente, cadastro "
                           "incompleto, fallback genérico ou driver crítico antigo."),
            13, 500, VynTheme::secondaryText));
    } else {
        // Rows stop at shownReviewRows, with 8-pixel gaps only between rows.
        for (qsizetype i = 0; i < review.size() && i < shownReviewRows; ++i) {
            if (i > 0)
                addGap(column, 8);
            column->addWidget(new InstalledDriverRow(review[i], true, report.scannedAt,
                                                     report.supportLinkFor(review[i]), onOpen));
        }
        // Items past the limit are summarised instead: 12 items with a limit of 5 read "Mais 7
        // item(ns)...".
        if (review.size() > shownReviewRows) {
            addGap(column, 10);
            column->addWidget(plainText(QStringLiteral("Mais ") + QString::number(review.size() - shownReviewRows) +
                                            QStringLiteral(" item(ns). Use o inventário completo abaixo para filtrar."),
                                        12.5, 600, VynTheme::mutedText));
        }
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The whole column is wrapped in a brand module tinted with the score colour.
    layout->addWidget(new VynBrandModule(content, VynTheme::color(color)));
}

} // namespace vyn
