#include "services/report/report_service.h"

#include "domain/errors.h"
#include "platform/link_opener.h"
#include "platform/process_tree.h"
#include "services/analysis/upgrade_recommendation_service.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <cmath>
#include <vector>

namespace vyn {

namespace {

constexpr double pageWidth = 595.28;
constexpr double pageHeight = 841.89;
constexpr double margin = 34;
constexpr double headerHeight = 22;
constexpr double headerGap = 10;
constexpr double footerHeight = 14;
constexpr double footerGap = 10;
constexpr double contentWidth = pageWidth - 2 * margin;
constexpr double bodyTop = margin + headerHeight + headerGap;
constexpr double bodyBottom = pageHeight - margin - footerHeight - footerGap;

const QColor orange(255, 143, 0);
const QColor deepOrange(255, 111, 0);
const QColor grey(97, 97, 97);
const QColor lightGrey(189, 189, 189);
const QColor black(0, 0, 0);

QString gigabytes(qint64 bytes) {
    return QString::number(std::llround(static_cast<double>(bytes) / 1073741824.0));
}

// The families the document's texts are set in, registered for the time of one document.
class ReportFonts {
public:
    explicit ReportFonts(const std::optional<ReportFontTheme> &theme) {
        const QString fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        regular_ = bold_ = italic_ = fallback;
        if (!theme)
            return;
        regular_ = add(theme->regular);
        bold_ = add(theme->bold);
        italic_ = add(theme->italic);
    }
    ~ReportFonts() {
        for (int id : ids_)
            QFontDatabase::removeApplicationFont(id);
    }
    ReportFonts(const ReportFonts &) = delete;
    ReportFonts &operator=(const ReportFonts &) = delete;

    QFont font(double points, bool bold = false, bool italic = false) const {
        QFont font(bold ? bold_ : italic ? italic_ : regular_);
        font.setPointSizeF(points);
        font.setBold(bold);
        font.setItalic(italic);
        // Plain glyphs without ligatures, so the text reads back as written ("fi", not one glyph).
        font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferMatch | QFont::PreferNoShaping));
        return font;
    }

private:
    QString add(const QByteArray &bytes) {
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty())
            throw FormatError(QStringLiteral("Arquivo de fonte TrueType inválido."));
        ids_.append(id);
        return families.first();
    }

    QList<int> ids_;
    QString regular_;
    QString bold_;
    QString italic_;
};

// One piece of the flowing body: its height and how it paints itself with its top at y.
struct Block {
    double height = 0;
    double spaceBelow = 0;
    bool isSpace = false;
    std::function<void(QPainter &, double y)> paint;
};

class BodyBuilder {
public:
    BodyBuilder(QPaintDevice *device, const ReportFonts &fonts)
        : device_(device)
        , fonts_(fonts) {}

    void space(double height) { blocks_.push_back({height, 0, true, {}}); }

    void text(const QString &text, const QFont &font, const QColor &color, double below = 0) {
        const double height = textHeight(text, font, contentWidth);
        blocks_.push_back({height, below, false, [text, font, color](QPainter &painter, double y) {
                               painter.setFont(font);
                               painter.setPen(color);
                               painter.drawText(QRectF(margin, y, contentWidth, 10000),
                                                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
                           }});
    }

    void heading(const QString &text) { this->text(text, fonts_.font(10, true), deepOrange, 7); }

    void table(const QList<std::pair<QString, QString>> &rows) {
        constexpr double labelWidth = 105;
        constexpr double padding = 7;
        const QFont labelFont = fonts_.font(9, true);
        const QFont valueFont = fonts_.font(9);
        for (const auto &row : rows) {
            const QString label = row.first;
            const QString value = row.second;
            const double valueWidth = contentWidth - labelWidth - 2 * padding;
            const double height = std::max(textHeight(label, labelFont, labelWidth - 2 * padding),
                                           textHeight(value, valueFont, valueWidth)) +
                                  2 * padding;
            blocks_.push_back(
                {height, 0, false, [=](QPainter &painter, double y) {
                     painter.setPen(QPen(black, 1));
                     painter.setBrush(Qt::NoBrush);
                     painter.drawRect(QRectF(margin, y, labelWidth, height));
                     painter.drawRect(QRectF(margin + labelWidth, y, contentWidth - labelWidth, height));
                     painter.setFont(labelFont);
                     painter.drawText(QRectF(margin + padding, y + padding, labelWidth - 2 * padding, height),
                                      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label);
                     painter.setFont(valueFont);
                     painter.drawText(QRectF(margin + labelWidth + padding, y + padding, valueWidth, height),
                                      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, value);
                 }});
        }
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
            heights.append(textHeight(line.text, line.font, inner));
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

    const std::vector<Block> &blocks() const { return blocks_; }

private:
    double textHeight(const QString &text, const QFont &font, double width) const {
        if (text.isEmpty())
            return QFontMetricsF(font, device_).height();
        const QFontMetricsF metrics(font, device_);
        return metrics
            .boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text)
            .height();
    }

    QPaintDevice *device_;
    const ReportFonts &fonts_;
    std::vector<Block> blocks_;
};

struct Placement {
    int page = 0;
    double y = 0;
};

// Places the blocks on pages: a block that does not fit in the rest of a page starts on the next one (a space
// at a page break is dropped).
std::vector<Placement> paginate(const std::vector<Block> &blocks, int *pageCount) {
    std::vector<Placement> placements;
    int page = 0;
    double y = bodyTop;
    for (const Block &block : blocks) {
        if (block.isSpace) {
            y = std::min(y + block.height, bodyBottom);
            placements.push_back({page, y});
            continue;
        }
        if (y + block.height > bodyBottom && y > bodyTop) {
            ++page;
            y = bodyTop;
        }
        placements.push_back({page, y});
        y += block.height + block.spaceBelow;
    }
    *pageCount = page + 1;
    return placements;
}

QByteArray pdfText(const QString &text) {
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + ">";
}

} // namespace

QByteArray withPdfInformation(const QByteArray &pdf, const QString &title, const QString &author,
                              const QString &subject) {
    const qsizetype startxrefAt = pdf.lastIndexOf("startxref");
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (startxrefAt < 0 || trailerAt < 0 || trailerAt > startxrefAt)
        throw FormatError(QStringLiteral("PDF sem trailer para atualizar."));
    const QByteArray trailer = pdf.mid(trailerAt, startxrefAt - trailerAt);
    static const QRegularExpression sizePattern(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootPattern(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression infoPattern(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression startPattern(QStringLiteral("startxref\\s+(\\d+)"));
    const QString trailerText = QString::fromLatin1(trailer);
    const auto size = sizePattern.match(trailerText);
    const auto root = rootPattern.match(trailerText);
    const auto start = startPattern.match(QString::fromLatin1(pdf.mid(startxrefAt, 64)));
    if (!size.hasMatch() || !root.hasMatch() || !start.hasMatch())
        throw FormatError(QStringLiteral("PDF sem trailer para atualizar."));

    // Entries of the writer's own dictionary (producer, creation date) are kept; ours replace the rest.
    QByteArray entries;
    const auto info = infoPattern.match(trailerText);
    if (info.hasMatch()) {
        const QByteArray header = info.captured(1).toLatin1() + " " + info.captured(2).toLatin1() + " obj";
        const qsizetype objectAt = pdf.indexOf(header);
        const qsizetype openAt = objectAt >= 0 ? pdf.indexOf("<<", objectAt) : -1;
        const qsizetype closeAt = openAt >= 0 ? pdf.indexOf(">>\nendobj", openAt) : -1;
        if (closeAt > openAt && openAt >= 0) {
            QString old = QString::fromLatin1(pdf.mid(openAt + 2, closeAt - openAt - 2));
            static const QRegularExpression ours(
                QStringLiteral("/(Title|Author|Subject)\\s*(<[^>]*>|\\((?:[^()\\\\]|\\\\.)*\\))"));
            old.remove(ours);
            entries = old.trimmed().toLatin1();
        }
    }

    const int number = size.captured(1).toInt();
    QByteArray update = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
    const qsizetype objectOffset = pdf.size() + update.size();
    update += QByteArray::number(number) + " 0 obj\n<<\n";
    if (!entries.isEmpty())
        update += entries + "\n";
    update += "/Title " + pdfText(title) + "\n/Author " + pdfText(author) + "\n/Subject " + pdfText(subject) +
              "\n>>\nendobj\n";
    const qsizetype xrefOffset = pdf.size() + update.size();
    update += "xref\n" + QByteArray::number(number) + " 1\n" +
              QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<<\n/Size " + QByteArray::number(number + 1) + "\n/Root " +
              root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(number) + " 0 R\n/Prev " +
              start.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefOffset) +
              "\n%%EOF\n";
    return pdf + update;
}

QDateTime ReportService::now() const {
    return seams_.now ? seams_.now() : QDateTime::currentDateTime();
}

QString ReportService::environment(const QString &name) const {
    return seams_.environment ? seams_.environment(name)
                              : qEnvironmentVariable(name.toLocal8Bit().constData());
}

platform::LinkOpener &ReportService::opener() const {
    return seams_.opener ? *seams_.opener : platform::defaultLinkOpener();
}

QString ReportService::date(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

QString ReportService::fileDate(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
}

QList<std::pair<QString, QString>> ReportService::configurationRows(const HardwareInventory &inventory) {
    const QString dot = QStringLiteral(" · ");
    QString memory = gigabytes(inventory.memoryTotalBytes) + QStringLiteral(" GB · ") +
                     QString::number(inventory.memoryModules);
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
        storage = gigabytes(inventory.systemDriveTotalBytes) + QStringLiteral(" GB");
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
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setTitle(QStringLiteral("Relatório de diagnóstico VYN Core"));
        writer.setCreator(QStringLiteral("VYN Core"));

        BodyBuilder body(&writer, fonts);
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

        int pageCount = 1;
        const std::vector<Placement> placements = paginate(body.blocks(), &pageCount);
        const QString headerDate = QStringLiteral("Diagnóstico local · ") + date(inventory.scannedAt);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int page = 0; page < pageCount; ++page) {
            if (page > 0)
                writer.newPage();
            const QRectF header(margin, margin, contentWidth, headerHeight);
            painter.setFont(fonts.font(15, true));
            painter.setPen(orange);
            painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VYN CORE"));
            painter.setFont(fonts.font(8));
            painter.setPen(grey);
            painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, headerDate);
            const QRectF footer(margin, pageHeight - margin - footerHeight, contentWidth, footerHeight);
            painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("Página ") + QString::number(page + 1) + QStringLiteral(" de ") +
                                 QString::number(pageCount));
            for (std::size_t i = 0; i < body.blocks().size(); ++i)
                if (placements[i].page == page && body.blocks()[i].paint)
                    body.blocks()[i].paint(painter, placements[i].y);
        }
        painter.end();
    }
    return withPdfInformation(bytes, QStringLiteral("Relatório de diagnóstico VYN Core"),
                              QStringLiteral("VYN Core"), QStringLiteral("Hardware e plano de upgrades"));
}

QCoro::Task<std::optional<ReportFontTheme>> ReportService::windowsFontTheme() const {
    const QString windows = environment(QStringLiteral("WINDIR"));
    if (windows.isEmpty())
        co_return std::nullopt;
    const QDir fonts(QDir(windows).filePath(QStringLiteral("Fonts")));
    const QStringList names = {QStringLiteral("segoeui.ttf"), QStringLiteral("segoeuib.ttf"),
                               QStringLiteral("segoeuii.ttf")};
    for (const QString &name : names)
        if (!QFileInfo(fonts.filePath(name)).isFile())
            co_return std::nullopt;
    QList<QByteArray> faces;
    for (const QString &name : names) {
        QFile file(fonts.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemError(QStringLiteral("Não foi possível ler a fonte."), file.fileName());
        faces.append(file.readAll());
    }
    co_return ReportFontTheme{faces[0], faces[1], faces[2]};
}

QCoro::Task<QString> ReportService::exportReport(HardwareInventory inventory) const {
    const std::optional<ReportFontTheme> theme = co_await windowsFontTheme();
    const QList<UpgradeRecommendation> recommendations = UpgradeRecommendationService().evaluate(inventory);
    const QByteArray document = buildDocument(inventory, recommendations, theme);

    const QString profile = environment(QStringLiteral("USERPROFILE"));
    if (profile.isEmpty() || QDir::isRelativePath(profile))
        throw FileSystemError(QStringLiteral("Pasta do usuário não encontrada."));
    const QString folder = QDir(profile).filePath(QStringLiteral("Documents/VYN Core"));
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Não foi possível criar a pasta."),
                              QDir::toNativeSeparators(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("Relatorio-VYN-Core-") + fileDate(now()) +
                                               QStringLiteral(".pdf"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.flush() ||
        !file.commit())
        throw FileSystemError(QStringLiteral("Não foi possível gravar o arquivo: ") + file.errorString(),
                              QDir::toNativeSeparators(path));
    co_return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QCoro::Task<void> ReportService::open(QString file) const {
    const QFileInfo info(QDir::fromNativeSeparators(file));
    if (!info.isAbsolute() || !info.isFile())
        throw platform::ProcessStartError(QStringLiteral("Arquivo do relatório não encontrado."));
    if (!opener().openWithProtocolHandler(QUrl::fromLocalFile(info.absoluteFilePath())))
        throw platform::ProcessStartError(QStringLiteral("Não foi possível abrir o relatório."));
    co_return;
}

} // namespace vyn
