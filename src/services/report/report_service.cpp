#include "services/report/report_service.h"

#include "domain/errors.h"
#include "platform/link_opener.h"
#include "services/analysis/upgrade_recommendation_service.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <vector>

namespace vyn {

namespace {

constexpr double margin = 34;
constexpr double contentWidth = pdfPageWidth - 2 * margin;

const QColor orange(255, 143, 0);
const QColor deepOrange(255, 111, 0);
const QColor grey(97, 97, 97);
const QColor lightGrey(189, 189, 189);
const QColor black(0, 0, 0);

class BodyBuilder : public PdfBodyBuilder {
public:
    using PdfBodyBuilder::PdfBodyBuilder;

    void text(const QString &text, const QFont &font, const QColor &color, double below = 0) {
        const double height = measure(text, font, contentWidth);
        blocks_.push_back({height, below, false, [text, font, color](QPainter &painter, double y) {
                               painter.setFont(font);
                               painter.setPen(color);
                               painter.drawText(QRectF(margin, y, contentWidth, 10000),
                                                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
                           }});
    }

    // A heading moves to the next page with the first block under it rather than stand alone at a page's foot.
    void heading(const QString &text) {
        this->text(text, fonts_.font(10, true), deepOrange, 7);
        blocks_.back().keepsWithNext = true;
    }

    void table(const QList<std::pair<QString, QString>> &rows) {
        const PdfTableStyle style{margin, contentWidth, 105, 7, QPen(black, 1), fonts_.font(9, true), fonts_.font(9),
                                  black};
        for (const auto &[label, value] : rows)
            tableRow(style, label, value);
    }

    void recommendation(int number, const UpgradeRecommendation &item) {
        constexpr double padding = 10;
        const double inner = contentWidth - 2 * padding;
        struct Line {
            QString text;
            QFont font;
            QColor color;
            double before;
        };
        const QList<Line> lines = {
            {QString::number(number) + QStringLiteral(". ") + item.category + QStringLiteral(" · ") +
                 item.title,
             fonts_.font(11, true), black, 0},
            {item.reason, fonts_.font(9), black, 4},
            {QStringLiteral("Faixa estimada: R$ ") + QString::number(item.minPrice) +
                 QStringLiteral(" a R$ ") + QString::number(item.maxPrice),
             fonts_.font(9, true), black, 3},
            {QStringLiteral("Compatibilidade: ") + item.caution, fonts_.font(8), grey, 3},
        };
        QList<double> heights;
        double height = 2 * padding;
        for (const Line &line : lines) {
            heights.append(measure(line.text, line.font, inner));
            height += line.before + heights.last();
        }
        blocks_.push_back(
            {height, 9, false, [=](QPainter &painter, double y) {
                 painter.setPen(QPen(lightGrey, 1));
                 painter.setBrush(Qt::NoBrush);
                 painter.drawRoundedRect(QRectF(margin + 0.5, y + 0.5, contentWidth - 1, height - 1), 4, 4);
                 double top = y + padding;
                 for (qsizetype i = 0; i < lines.size(); ++i) {
                     top += lines[i].before;
                     painter.setFont(lines[i].font);
                     painter.setPen(lines[i].color);
                     painter.drawText(QRectF(margin + padding, top, inner, heights[i] + 2),
                                      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, lines[i].text);
                     top += heights[i];
                 }
             }});
    }

};

} // namespace

QDateTime ReportService::now() const {
    return seams_.currentTime();
}

QString ReportService::environment(const QString &name) const {
    return seams_.variable(name);
}

platform::LinkOpener &ReportService::opener() const {
    return seams_.linkOpener();
}

QString ReportService::date(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

QString ReportService::fileDate(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
}

QList<std::pair<QString, QString>> ReportService::configurationRows(const HardwareInventory &inventory) {
    const QString dot = QStringLiteral(" · ");
    QString memory = memorySizeText(inventory.memoryTotalBytes) + dot + QString::number(inventory.memoryModules);
    if (inventory.memorySlotsTotal >= 1)
        memory += QStringLiteral("/") + QString::number(inventory.memorySlotsTotal);
    memory += QStringLiteral(" slot(s) · ") +
              (inventory.memoryType.isEmpty() ? QStringLiteral("tipo não lido") : inventory.memoryType) +
              dot + QString::number(inventory.memorySpeedMhz) + QStringLiteral(" MHz");
    QString storage;
    if (const auto system = inventory.systemStorage())
        storage =
            QStringList{system->brand(), system->name, system->displayCapacity(), system->technologyLabel()}
                .join(dot);
    else
        storage = wholeGigabytes(inventory.systemDriveTotalBytes) + QStringLiteral(" GB");
    return {
        {QStringLiteral("Processador"), inventory.cpuName},
        {QStringLiteral("CPU"),
         QString::number(inventory.cpuCores) + QStringLiteral(" núcleos · ") +
             QString::number(inventory.cpuThreads) + QStringLiteral(" threads · ") +
             (inventory.cpuSocket.isEmpty() ? QStringLiteral("socket não lido") : inventory.cpuSocket)},
        {QStringLiteral("Placa de vídeo"), inventory.primaryGpu()},
        {QStringLiteral("Memória"), memory},
        {QStringLiteral("Placa-mãe"), inventory.motherboard},
        {QStringLiteral("BIOS"), inventory.biosVersion.isEmpty()
                                     ? QStringLiteral("Não identificada")
                                     : inventory.biosVersion + dot + inventory.biosDate},
        {QStringLiteral("Armazenamento"), storage},
        {QStringLiteral("Windows"), inventory.osCaption + dot + inventory.osVersion},
    };
}

QByteArray ReportService::buildDocument(const HardwareInventory &inventory,
                                        const QList<UpgradeRecommendation> &recommendations,
                                        const std::optional<ReportFontTheme> &theme) const {
    const ReportFonts fonts(theme);
    const QString headerDate = QStringLiteral("Diagnóstico local · ") + date(inventory.scannedAt);
    PdfDocumentLayout layout;
    PdfPageFrame &frame = layout.frame;
    frame.margins = QMarginsF(margin, margin, margin, margin);
    frame.headerHeight = 22;
    frame.headerGap = 10;
    frame.footerHeight = 14;
    frame.footerGap = 10;
    frame.paintHeader = [&](QPainter &painter, const QRectF &header) {
        painter.setFont(fonts.font(15, true));
        painter.setPen(orange);
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VYN CORE"));
        painter.setFont(fonts.font(8));
        painter.setPen(grey);
        painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, headerDate);
    };
    frame.paintFooter = [&](QPainter &painter, const QRectF &footer, int page, int pageCount) {
        painter.setFont(fonts.font(8));
        painter.setPen(grey);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Página ") + QString::number(page) + QStringLiteral(" de ") +
                             QString::number(pageCount));
    };
    const PdfInformation information{QStringLiteral("Relatório de diagnóstico VYN Core"),
                                     QStringLiteral("VYN Core"), QStringLiteral("Hardware e plano de upgrades"),
                                     QStringLiteral("VYN Core")};
    return renderPdf(information, [&](QPaintDevice *device) {
        BodyBuilder body(device, fonts);
        body.setPageBody(frame.bodyTop(), frame.bodyBottom());
        body.space(18);
        body.text(QStringLiteral("Relatório do computador"), fonts.font(24, true), black);
        body.space(6);
        body.text(
            QStringLiteral("Informações coletadas em modo somente leitura. Fonte, dimensões do gabinete e "
                           "conectores precisam de conferência física."),
            fonts.font(9), grey);
        body.space(18);
        body.heading(QStringLiteral("CONFIGURAÇÃO DETECTADA"));
        body.table(configurationRows(inventory));
        body.space(18);
        body.heading(QStringLiteral("ORDEM SUGERIDA DE UPGRADES"));
        if (recommendations.isEmpty())
            body.text(QStringLiteral("Nenhum upgrade urgente foi identificado pelas regras atuais."),
                      fonts.font(10), black);
        for (qsizetype i = 0; i < recommendations.size(); ++i)
            body.recommendation(static_cast<int>(i + 1), recommendations[i]);
        body.space(12);
        body.text(
            QStringLiteral("Aviso: este relatório é uma triagem. Confirme BIOS, socket, memória, fonte, "
                           "conectores e dimensões no fabricante antes da compra."),
            fonts.font(8, false, true), grey);
        layout.blocks = body.takeBlocks();
        return std::move(layout);
    });
}

QCoro::Task<std::optional<ReportFontTheme>> ReportService::windowsFontTheme() const {
    return readWindowsFontTheme(environment(QStringLiteral("WINDIR")));
}

QCoro::Task<QString> ReportService::exportReport(HardwareInventory inventory) const {
    const std::optional<ReportFontTheme> theme = co_await windowsFontTheme();
    const QList<UpgradeRecommendation> recommendations = UpgradeRecommendationService().evaluate(inventory);
    const QByteArray document = buildDocument(inventory, recommendations, theme);

    const QString profile = environment(QStringLiteral("USERPROFILE"));
    if (profile.isEmpty() || QDir::isRelativePath(profile))
        throw FileSystemError(QStringLiteral("Pasta do usuário não encontrada."));
    const QString folder = QDir(profile).filePath(QStringLiteral("Documents/VYN Core"));
    co_return writeReportFile(folder, QStringLiteral("Relatorio-VYN-Core-") + fileDate(now()) +
                                          QStringLiteral(".pdf"),
                              document);
}

QCoro::Task<void> ReportService::open(QString file) const {
    openReportFile(opener(), file);
    co_return;
}

} // namespace vyn
