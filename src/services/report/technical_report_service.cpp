#include "services/report/technical_report_service.h"

#include "domain/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVariant>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace vyn {

namespace {

using Status = GeneralDiagnosticStatus;

constexpr int businessNameLimit = 60;
// An identity file larger than this is no file of ours.
constexpr qint64 identityFileLimit = 64 * 1024;

constexpr double marginSide = 34;
constexpr double marginBottom = 38;
constexpr double contentWidth = pdfPageWidth - 2 * marginSide;

const QColor green(0x38, 0x8E, 0x3C);
const QColor orange(0xEF, 0x6C, 0x00);
const QColor red(0xD3, 0x2F, 0x2F);
const QColor darkRed(0xB7, 0x1C, 0x1C);
const QColor statusGrey(0x75, 0x75, 0x75);
const QColor blue(0x19, 0x76, 0xD2);
const QColor headerBlue(0x15, 0x65, 0xC0);
const QColor darkBlueGrey(0x37, 0x47, 0x4F);
const QColor lightBlueGrey(0xCF, 0xD8, 0xDC);
const QColor captionFill(0xEC, 0xEF, 0xF1);
const QColor textGrey(0x75, 0x75, 0x75);
const QColor lightGrey(0xE0, 0xE0, 0xE0);
const QColor ruleGrey(0xBD, 0xBD, 0xBD);
const QColor veryLightGrey(0xF5, 0xF5, 0xF5);
const QColor black(0x21, 0x21, 0x21);
const QColor white(0xFF, 0xFF, 0xFF);

constexpr auto wrapTop = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

struct Badge {
    QString text;
    QColor colour;
};

Badge badgeOf(Status status) {
    switch (status) {
    case Status::healthy:
        return {QStringLiteral("APROVADO"), green};
    case Status::attention:
        return {QStringLiteral("ATENÇÃO"), orange};
    case Status::critical:
        return {QStringLiteral("CRÍTICO"), red};
    case Status::unavailable:
        return {QStringLiteral("INDISPONÍVEL"), statusGrey};
    case Status::failed:
        return {QStringLiteral("FALHOU"), darkRed};
    }
    return {QStringLiteral("INDISPONÍVEL"), statusGrey};
}

struct Banner {
    QString headline;
    QColor colour;
    QString sentence;
};

Banner bannerOf(Status overall) {
    switch (overall) {
    case Status::healthy:
        return {QStringLiteral("SEM ALERTAS NOS TESTES CONCLUÍDOS"), green,
                QStringLiteral("As etapas executadas foram aprovadas.")};
    case Status::attention:
        return {QStringLiteral("REVISÃO TÉCNICA RECOMENDADA"), orange,
                QStringLiteral("Existem avisos ou etapas indisponíveis que precisam de conferência.")};
    default:
        return {QStringLiteral("ATENÇÃO TÉCNICA NECESSÁRIA"), red,
                QStringLiteral("Uma ou mais etapas encontraram falha ou sinal crítico.")};
    }
}

// A text drawn as given: never read as markup.
void drawPlain(QPainter &painter, const QRectF &box, int flags, const QString &text, const QFont &font,
               const QColor &colour) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, flags, text);
}

// The body of the report as blocks, measured on the writer.
class ReportBody : public PdfBodyBuilder {
public:
    using PdfBodyBuilder::PdfBodyBuilder;

    void text(const QString &text, const QFont &font, const QColor &colour) {
        const double height = measure(text, font, contentWidth);
        blocks_.push_back({height, 0, false, [=](QPainter &painter, double y) {
                               drawPlain(painter, QRectF(marginSide, y, contentWidth, height + 2), wrapTop, text,
                                         font, colour);
                           }});
    }

    void heading(const QString &text) {
        const QFont font = fonts_.font(10, true);
        const double height = measure(text, font, contentWidth);
        blocks_.push_back({height, 7, false, [=](QPainter &painter, double y) {
                               drawPlain(painter, QRectF(marginSide, y, contentWidth, height + 2), wrapTop, text,
                                         font, darkBlueGrey);
                           }});
        blocks_.back().keepsWithNext = true;
    }

    void statusBanner(Status overall) {
        constexpr double padding = 12;
        constexpr double bar = 4;
        const Banner banner = bannerOf(overall);
        const QFont headlineFont = fonts_.font(11, true);
        const QFont sentenceFont = fonts_.font(8.5);
        const double inner = contentWidth - bar - 2 * padding;
        const double headlineHeight = measure(banner.headline, headlineFont, inner);
        const double sentenceHeight = measure(banner.sentence, sentenceFont, inner);
        const double height = 2 * padding + headlineHeight + 3 + sentenceHeight;
        blocks_.push_back({height, 0, false, [=](QPainter &painter, double y) {
                               painter.fillRect(QRectF(marginSide, y, contentWidth, height), veryLightGrey);
                               painter.fillRect(QRectF(marginSide, y, bar, height), banner.colour);
                               const double left = marginSide + bar + padding;
                               drawPlain(painter, QRectF(left, y + padding, inner, headlineHeight + 2), wrapTop,
                                         banner.headline, headlineFont, banner.colour);
                               drawPlain(painter,
                                         QRectF(left, y + padding + headlineHeight + 3, inner, sentenceHeight + 2),
                                         wrapTop, banner.sentence, sentenceFont, black);
                           }});
    }

    void summary(const GeneralDiagnosticReport &report) {
        constexpr double gap = 7;
        constexpr double padding = 10;
        const struct {
            QString caption;
            int number;
            QColor colour;
        } boxes[] = {
            {QStringLiteral("ETAPAS"), static_cast<int>(report.steps().size()), blue},
            {QStringLiteral("APROVADAS"), report.count(Status::healthy), green},
            {QStringLiteral("ATENÇÃO"), report.count(Status::attention), orange},
            {QStringLiteral("FALHAS"), report.count(Status::critical) + report.count(Status::failed), red},
        };
        const QFont captionFont = fonts_.font(7);
        const QFont numberFont = fonts_.font(16, true);
        const double width = (contentWidth - 3 * gap) / 4;
        const double captionHeight = measure(QStringLiteral("ETAPAS"), captionFont, width);
        const double numberHeight = measure(QStringLiteral("0"), numberFont, width);
        const double height = 2 * padding + captionHeight + numberHeight;
        std::vector<std::tuple<QString, QString, QColor>> texts;
        for (const auto &box : boxes)
            texts.emplace_back(box.caption, QString::number(box.number), box.colour);
        blocks_.push_back({height, 0, false, [=](QPainter &painter, double y) {
                               for (std::size_t i = 0; i < texts.size(); ++i) {
                                   const double left = marginSide + static_cast<double>(i) * (width + gap);
                                   painter.setPen(QPen(lightGrey, 1));
                                   painter.setBrush(Qt::NoBrush);
                                   painter.drawRoundedRect(QRectF(left + 0.5, y + 0.5, width - 1, height - 1), 4,
                                                           4);
                                   const double inner = width - 2 * padding;
                                   drawPlain(painter, QRectF(left + padding, y + padding, inner, captionHeight + 2),
                                             Qt::AlignLeft | Qt::AlignTop, std::get<0>(texts[i]), captionFont,
                                             textGrey);
                                   drawPlain(painter,
                                             QRectF(left + padding, y + padding + captionHeight, inner,
                                                    numberHeight + 2),
                                             Qt::AlignLeft | Qt::AlignTop, std::get<1>(texts[i]), numberFont,
                                             std::get<2>(texts[i]));
                               }
                           }});
    }

    void stepCard(const GeneralDiagnosticStepResult &step) {
        constexpr double padding = 9;
        constexpr double badgeSide = 6;
        constexpr double badgeVertical = 3;
        const Badge badge = badgeOf(step.status);
        const QFont titleFont = fonts_.font(10, true);
        const QFont badgeFont = fonts_.font(6.5, true);
        const QFont summaryFont = fonts_.font(8.5);
        const QFont metricFont = fonts_.font(7.5);
        const double inner = contentWidth - 2 * padding;

        const QFontMetricsF badgeMetrics(badgeFont, device_);
        const double badgeWidth = badgeMetrics.horizontalAdvance(badge.text) + 2 * badgeSide;
        const double badgeHeight = badgeMetrics.height() + 2 * badgeVertical;
        const double titleWidth = inner - badgeWidth - 8;
        const double titleHeight = measure(step.title, titleFont, titleWidth);
        const double firstLine = std::max(titleHeight, badgeHeight);
        const double summaryHeight = measure(step.summary, summaryFont, inner);

        // The metric texts flow left to right, 10 points apart, 3 points between lines.
        struct Placed {
            QString text;
            QRectF box;
        };
        std::vector<Placed> metrics;
        double metricsHeight = 0;
        if (!step.metrics.isEmpty()) {
            const QFontMetricsF metricMetrics(metricFont, device_);
            const double lineHeight = metricMetrics.height();
            double x = 0;
            double lineTop = 0;
            for (const auto &[label, value] : step.metrics) {
                const QString text = label + QStringLiteral(": ") + value;
                const double width = std::min(metricMetrics.horizontalAdvance(text) + 1, inner);
                if (x > 0 && x + width > inner) {
                    x = 0;
                    lineTop += lineHeight + 3;
                }
                metrics.push_back({text, QRectF(x, lineTop, width, lineHeight)});
                x += width + 10;
            }
            metricsHeight = 5 + lineTop + lineHeight;
        }
        const double height = 2 * padding + firstLine + 4 + summaryHeight + metricsHeight;
        blocks_.push_back(
            {height, 7, false, [=](QPainter &painter, double y) {
                 painter.setPen(QPen(lightGrey, 1));
                 painter.setBrush(white);
                 painter.drawRoundedRect(QRectF(marginSide + 0.5, y + 0.5, contentWidth - 1, height - 1), 4, 4);
                 const double left = marginSide + padding;
                 const double top = y + padding;
                 drawPlain(painter, QRectF(left, top, titleWidth, titleHeight + 2), wrapTop, step.title, titleFont,
                           black);
                 const QRectF badgeBox(left + inner - badgeWidth, top, badgeWidth, badgeHeight);
                 painter.fillRect(badgeBox, badge.colour);
                 drawPlain(painter, badgeBox, Qt::AlignCenter, badge.text, badgeFont, white);
                 const double summaryTop = top + firstLine + 4;
                 drawPlain(painter, QRectF(left, summaryTop, inner, summaryHeight + 2), wrapTop, step.summary,
                           summaryFont, black);
                 const double metricsTop = summaryTop + summaryHeight + 5;
                 for (const Placed &metric : metrics)
                     drawPlain(painter, metric.box.translated(left, metricsTop).adjusted(0, 0, 0, 2),
                               Qt::AlignLeft | Qt::AlignTop, metric.text, metricFont, textGrey);
             }});
    }

    void informationGroup(const QString &title, const QList<std::pair<QString, QString>> &rows) {
        const QFont captionFont = fonts_.font(8, true);
        const QString caption = title.toUpper();
        const double captionHeight = measure(caption, captionFont, contentWidth - 16) + 10;
        blocks_.push_back({captionHeight, 0, false, [=](QPainter &painter, double y) {
                               painter.fillRect(QRectF(marginSide, y, contentWidth, captionHeight), captionFill);
                               drawPlain(painter, QRectF(marginSide + 8, y + 5, contentWidth - 16, captionHeight),
                                         wrapTop, caption, captionFont, darkBlueGrey);
                           }});
        blocks_.back().keepsWithNext = !rows.isEmpty();
        const PdfTableStyle style{marginSide,          contentWidth,          130, 6, QPen(ruleGrey, 0.5),
                                  fonts_.font(7.5, true), fonts_.font(7.5), black};
        for (qsizetype i = 0; i < rows.size(); ++i)
            tableRow(style, rows[i].first, rows[i].second, i == rows.size() - 1 ? 9 : 0);
        if (rows.isEmpty())
            space(9);
    }

    void plainBox(const QString &text) {
        constexpr double padding = 10;
        const QFont font = fonts_.font(8);
        const double inner = contentWidth - 2 * padding;
        const double textHeight = measure(text, font, inner);
        const double height = textHeight + 2 * padding;
        blocks_.push_back({height, 0, false, [=](QPainter &painter, double y) {
                               painter.setPen(Qt::NoPen);
                               painter.setBrush(veryLightGrey);
                               painter.drawRoundedRect(QRectF(marginSide, y, contentWidth, height), 4, 4);
                               drawPlain(painter, QRectF(marginSide + padding, y + padding, inner, textHeight + 2),
                                         wrapTop, text, font, textGrey);
                           }});
    }

    void signature() {
        const QFont font = fonts_.font(8);
        const QString text = QStringLiteral("Responsável técnico / assinatura");
        const QFontMetricsF metrics(font, device_);
        const double textWidth = metrics.horizontalAdvance(text) + 1;
        const double height = metrics.height();
        blocks_.push_back({height, 0, false, [=](QPainter &painter, double y) {
                               const double textLeft = marginSide + (contentWidth - textWidth) / 2;
                               const double middle = y + height / 2;
                               painter.setPen(QPen(textGrey, 0.75));
                               painter.drawLine(QPointF(marginSide, middle), QPointF(textLeft - 12, middle));
                               painter.drawLine(QPointF(textLeft + textWidth + 12, middle),
                                                QPointF(marginSide + contentWidth, middle));
                               drawPlain(painter, QRectF(textLeft, y, textWidth, height + 2),
                                         Qt::AlignLeft | Qt::AlignTop, text, font, textGrey);
                           }});
    }

};

QString diskLine(const TechnicalDiskStatus &disk) {
    const QString dot = QStringLiteral(" · ");
    QString line = disk.capacityLabel() + dot + disk.mediaText() + dot + disk.stateText();
    if (disk.temperatureC)
        line += dot + QString::number(std::lround(*disk.temperatureC)) + QStringLiteral(" °C");
    return line;
}

void describeMachine(ReportBody &body, const TechnicalMachineReport &machine) {
    body.space(15);
    body.heading(QStringLiteral("CONFIGURAÇÃO E INFORMAÇÕES DA MÁQUINA"));
    for (const TechnicalInformationGroup &group : machine.groups) {
        QList<std::pair<QString, QString>> rows;
        for (const TechnicalInformationItem &item : group.items)
            rows.append({item.label, item.value});
        body.informationGroup(group.title, rows);
    }
    body.space(15);
    body.heading(QStringLiteral("ARMAZENAMENTO E ESTABILIDADE"));
    if (machine.disks.isEmpty()) {
        body.plainBox(QStringLiteral("O Windows não publicou a saúde física das unidades."));
        body.space(9);
    } else {
        QList<std::pair<QString, QString>> rows;
        for (const TechnicalDiskStatus &disk : machine.disks)
            rows.append({disk.name, diskLine(disk)});
        body.informationGroup(QStringLiteral("Unidades físicas"), rows);
    }
    const TechnicalStabilitySummary &stability = machine.stability;
    body.informationGroup(
        QStringLiteral("Eventos dos últimos ") + QString::number(stability.periodDays) + QStringLiteral(" dias"),
        {{QStringLiteral("Kernel-Power"), QString::number(stability.kernelPowerCount)},
         {QStringLiteral("Desligamentos inesperados"), QString::number(stability.unexpectedShutdownCount)},
         {QStringLiteral("WHEA"), QString::number(stability.wheaCount)},
         {QStringLiteral("Telas azuis"), QString::number(stability.bugCheckCount)},
         {QStringLiteral("Erros de armazenamento"), QString::number(stability.storageErrorCount)}});
}

QString formatError() {
    return QStringLiteral("Informe o nome da assistência técnica.");
}

// The identity value as text: a text as it is, a number or truth value written out, "" for null or nothing.
QString identityText(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return value.toVariant().toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// A run of white space as trimming knows it: a no-break or em space inside a name counts as much as a blank.
QRegularExpression unicodeWhiteSpace() {
    return QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

QString TechnicalReportService::normalizeBusinessName(const QString &name) {
    static const QRegularExpression whiteSpace = unicodeWhiteSpace();
    QString normalized = name.trimmed();
    normalized.replace(whiteSpace, QStringLiteral(" "));
    if (normalized.size() > businessNameLimit) {
        qsizetype cut = businessNameLimit;
        if (normalized.at(cut - 1).isHighSurrogate() && normalized.at(cut).isLowSurrogate())
            --cut;
        normalized.truncate(cut);
    }
    return normalized;
}

QString TechnicalReportService::fileNameSlug(const QString &name) {
    static const QRegularExpression refused(QStringLiteral("[<>:\"/\\\\|?*\\x{0}-\\x{1F}\\x{7F}]"));
    static const QRegularExpression whiteSpace = unicodeWhiteSpace();
    static const QRegularExpression hyphens(QStringLiteral("-+"));
    QString slug = name;
    slug.remove(refused);
    slug.replace(whiteSpace, QStringLiteral("-"));
    slug.replace(hyphens, QStringLiteral("-"));
    if (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    if (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    return slug;
}

QString TechnicalReportService::machineName(const GeneralDiagnosticReport &report) {
    if (!report.machineReport())
        return QStringLiteral("Equipamento não identificado");
    for (const TechnicalInformationGroup &group : report.machineReport()->groups)
        for (const TechnicalInformationItem &item : group.items)
            if (item.label.toLower() == QStringLiteral("nome do computador"))
                return item.value;
    return QStringLiteral("Equipamento analisado");
}

QString TechnicalReportService::dateTime(const QDateTime &time) {
    const QDateTime local = time.toLocalTime();
    return local.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" às ") +
           local.toString(QStringLiteral("HH:mm"));
}

QString TechnicalReportService::fileDate(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
}

QString TechnicalReportService::settingsFile() const {
    const QString appData = seams_.variable(QStringLiteral("APPDATA"));
    if (appData.isEmpty() || QDir::isRelativePath(appData))
        throw FileSystemError(QStringLiteral("Pasta de configurações não encontrada."));
    return QDir(appData).filePath(QStringLiteral("VYN Core/technician_identity.json"));
}

QCoro::Task<QString> TechnicalReportService::loadBusinessName() const {
    try {
        QFile file(settingsFile());
        if (!file.exists() || file.size() > identityFileLimit || !file.open(QIODevice::ReadOnly))
            co_return QString();
        const QJsonDocument document = QJsonDocument::fromJson(file.read(identityFileLimit));
        if (!document.isObject())
            co_return QString();
        co_return normalizeBusinessName(identityText(document.object().value(QStringLiteral("businessName"))));
    } catch (...) {
        co_return QString();
    }
}

QCoro::Task<void> TechnicalReportService::saveBusinessName(QString name) const {
    const QString normalized = normalizeBusinessName(name);
    if (normalized.isEmpty())
        throw FormatError(formatError());
    const QFileInfo target(settingsFile());
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("businessName"), normalized}}).toJson(QJsonDocument::Compact);
    // A link in the file's place is replaced, never written through: the atomic write would follow it into
    // whatever file it names.
    if (QFile link(target.filePath()); target.isSymLink() && !link.remove())
        throw FileSystemError(QStringLiteral("Não foi possível gravar o arquivo: ") + link.errorString(),
                              QDir::toNativeSeparators(target.filePath()));
    writeReportFile(target.path(), target.fileName(), bytes);
    co_return;
}

QCoro::Task<std::optional<ReportFontTheme>> TechnicalReportService::windowsFontTheme() const {
    return readWindowsFontTheme(seams_.variable(QStringLiteral("WINDIR")));
}

QCoro::Task<QString> TechnicalReportService::exportReport(QString businessName,
                                                          GeneralDiagnosticReport report) const {
    const QString name = normalizeBusinessName(businessName);
    if (name.isEmpty())
        throw FormatError(formatError());
    const QDateTime issuedAt = seams_.currentTime();
    const std::optional<ReportFontTheme> theme = co_await windowsFontTheme();

    const QString profile = seams_.variable(QStringLiteral("USERPROFILE"));
    if (profile.isEmpty() || QDir::isRelativePath(profile))
        throw FileSystemError(QStringLiteral("Pasta do usuário não encontrada."));
    const QString folder = QDir(profile).filePath(QStringLiteral("Documents/VYN Core/Laudos"));
    const QByteArray document = buildDocument(name, report, issuedAt, theme);
    co_return writeReportFile(folder,
                              QStringLiteral("Laudo-") + fileNameSlug(name) + QStringLiteral("-") +
                                  fileDate(issuedAt) + QStringLiteral(".pdf"),
                              document);
}

QCoro::Task<void> TechnicalReportService::open(QString file) const {
    openReportFile(seams_.linkOpener(), file);
    co_return;
}

QByteArray TechnicalReportService::buildDocument(const QString &businessName,
                                                 const GeneralDiagnosticReport &report, const QDateTime &issuedAt,
                                                 const std::optional<ReportFontTheme> &theme) {
    const ReportFonts fonts(theme);
    const QString brand = businessName.toUpper();
    const QString brandLine = QStringLiteral("Assistência técnica · diagnóstico de computadores");
    const QString machine = machineName(report);
    const QString issued = QStringLiteral("Emitido em ") + dateTime(issuedAt);

    const PdfInformation information{QStringLiteral("Laudo técnico - ") + businessName, businessName,
                                     QStringLiteral("Diagnóstico geral do computador"), QStringLiteral("VYN Core")};
    return renderPdf(information, [&](QPaintDevice *device) {
        const QFont brandFont = fonts.font(16, true);
        const QFont smallFont = fonts.font(7.5);
        const QFont machineFont = fonts.font(8, true);
        const QFont footerFont = fonts.font(7);
        // The right column takes what it needs, at most half the width; the name wraps in the rest.
        const QFontMetricsF machineMetrics(machineFont, device);
        const QFontMetricsF smallMetrics(smallFont, device);
        const double rightWidth =
            std::min(contentWidth / 2, std::max(machineMetrics.horizontalAdvance(machine),
                                                smallMetrics.horizontalAdvance(issued)) +
                                           2);
        const double leftWidth = contentWidth - rightWidth - 12;
        const double brandHeight = pdfTextHeight(device, brand, brandFont, leftWidth);
        const double brandLineHeight = pdfTextHeight(device, brandLine, smallFont, leftWidth);
        const double machineHeight = pdfTextHeight(device, machine, machineFont, rightWidth);
        const double issuedHeight = pdfTextHeight(device, issued, smallFont, rightWidth);
        const double leftHeight = brandHeight + brandLineHeight;
        const double rightHeight = machineHeight + issuedHeight;
        const double rowHeight = std::max(leftHeight, rightHeight);
        const double footerTextHeight = QFontMetricsF(footerFont, device).height();

        PdfDocumentLayout layout;
        PdfPageFrame &frame = layout.frame;
        frame.margins = QMarginsF(marginSide, marginSide, marginSide, marginBottom);
        frame.headerHeight = rowHeight + 10 + 1;
        frame.headerGap = 6;
        frame.footerHeight = 1 + 8 + footerTextHeight;
        frame.footerGap = 10;
        frame.paintHeader = [=](QPainter &painter, const QRectF &header) {
            const double left = header.left();
            const double right = header.right();
            const double leftTop = header.top() + rowHeight - leftHeight;
            drawPlain(painter, QRectF(left, leftTop, leftWidth, brandHeight + 2), wrapTop, brand, brandFont,
                      headerBlue);
            drawPlain(painter, QRectF(left, leftTop + brandHeight, leftWidth, brandLineHeight + 2), wrapTop,
                      brandLine, smallFont, textGrey);
            const double rightTop = header.top() + rowHeight - rightHeight;
            const int rightFlags = Qt::TextWordWrap | Qt::AlignRight | Qt::AlignTop;
            drawPlain(painter, QRectF(right - rightWidth, rightTop, rightWidth, machineHeight + 2), rightFlags,
                      machine, machineFont, black);
            drawPlain(painter, QRectF(right - rightWidth, rightTop + machineHeight, rightWidth, issuedHeight + 2),
                      rightFlags, issued, smallFont, textGrey);
            painter.fillRect(QRectF(left, header.bottom() - 1, header.width(), 1), lightBlueGrey);
        };
        frame.paintFooter = [=](QPainter &painter, const QRectF &footer, int page, int pageCount) {
            painter.fillRect(QRectF(footer.left(), footer.top(), footer.width(), 1), lightGrey);
            const QRectF row(footer.left(), footer.top() + 9, footer.width(), footerTextHeight + 2);
            drawPlain(painter, row, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Diagnóstico produzido com VYN Core"),
                      footerFont, textGrey);
            drawPlain(painter, row, Qt::AlignRight | Qt::AlignTop,
                      QStringLiteral("Página ") + QString::number(page) + QStringLiteral(" de ") +
                          QString::number(pageCount),
                      footerFont, textGrey);
        };

        ReportBody body(device, fonts);
        body.setPageBody(frame.bodyTop(), frame.bodyBottom());
        body.space(18);
        body.text(QStringLiteral("LAUDO TÉCNICO DE DIAGNÓSTICO"), fonts.font(22, true), darkBlueGrey);
        body.space(5);
        body.text(QStringLiteral("Análise executada localmente, etapa por etapa, sem reparos automáticos."),
                  fonts.font(9), textGrey);
        body.space(16);
        body.statusBanner(report.overallStatus());
        body.space(16);
        body.summary(report);
        body.space(19);
        body.heading(QStringLiteral("RESULTADOS DO TESTE GERAL"));
        for (const GeneralDiagnosticStepResult &step : report.steps())
            body.stepCard(step);
        if (report.machineReport())
            describeMachine(body, *report.machineReport());
        body.space(15);
        body.heading(QStringLiteral("OBSERVAÇÕES DO LAUDO"));
        body.plainBox(QStringLiteral(
            "Este documento registra uma triagem técnica. Resultados indisponíveis não são tratados como defeito. "
            "Testes que dependem de firmware, reinicialização, acesso administrativo ou inspeção física devem ser "
            "confirmados pelo técnico. O teste rápido de RAM cobre somente a região reservada durante a execução; "
            "para validar toda a memória, use também o diagnóstico completo fora do Windows."));
        body.space(14);
        body.signature();
        layout.blocks = body.takeBlocks();
        return layout;
    });
}

} // namespace vyn
