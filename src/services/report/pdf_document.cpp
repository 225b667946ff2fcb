#include "services/report/pdf_document.h"

#include "domain/errors.h"
#include "platform/link_opener.h"
#include "platform/process_tree.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace vyn {

namespace {

struct Placement {
    int page = 0;
    double y = 0;
};

// The height from the top of block `at` to the foot of the first block after it that does not keep with its
// next one: what has to fit on the page for `at` to stay there.
double heightKeptTogether(const std::vector<PdfBlock> &blocks, std::size_t at) {
    double height = 0;
    for (std::size_t i = at; i < blocks.size(); ++i) {
        const PdfBlock &block = blocks[i];
        height += block.height;
        if (!block.isSpace && !block.keepsWithNext)
            break;
        if (!block.isSpace)
            height += block.spaceBelow;
    }
    return height;
}

std::vector<Placement> paginate(const PdfPageFrame &frame, const std::vector<PdfBlock> &blocks,
                                int *pageCount) {
    std::vector<Placement> placements;
    int page = 0;
    double y = frame.bodyTop();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const PdfBlock &block = blocks[i];
        if (block.isSpace) {
            y = std::min(y + block.height, frame.bodyBottom());
            placements.push_back({page, y});
            continue;
        }
        const double needed = block.keepsWithNext ? heightKeptTogether(blocks, i) : block.height;
        if (y + needed > frame.bodyBottom() && y > frame.bodyTop()) {
            ++page;
            y = frame.bodyTop();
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

QDateTime ReportServiceSeams::currentTime() const {
    return now ? now() : QDateTime::currentDateTime();
}

QString ReportServiceSeams::variable(const QString &name) const {
    return environment ? environment(name) : qEnvironmentVariable(name.toLocal8Bit().constData());
}

platform::LinkOpener &ReportServiceSeams::linkOpener() const {
    return opener ? *opener : platform::defaultLinkOpener();
}

QCoro::Task<std::optional<ReportFontTheme>> readWindowsFontTheme(QString windowsFolder) {
    if (windowsFolder.isEmpty())
        co_return std::nullopt;
    const QDir fonts(QDir(windowsFolder).filePath(QStringLiteral("Fonts")));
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

ReportFonts::ReportFonts(const std::optional<ReportFontTheme> &theme) {
    const QString fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    regular_ = bold_ = italic_ = fallback;
    if (!theme)
        return;
    regular_ = add(theme->regular);
    bold_ = add(theme->bold);
    italic_ = add(theme->italic);
}

ReportFonts::~ReportFonts() {
    for (int id : ids_)
        QFontDatabase::removeApplicationFont(id);
}

QFont ReportFonts::font(double points, bool bold, bool italic) const {
    QFont font(bold ? bold_ : italic ? italic_ : regular_);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    // Plain glyphs without ligatures, so the text reads back as written ("fi", not one glyph).
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferMatch | QFont::PreferNoShaping));
    return font;
}

QString ReportFonts::add(const QByteArray &bytes) {
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        if (id >= 0)
            QFontDatabase::removeApplicationFont(id);
        throw FormatError(QStringLiteral("Arquivo de fonte TrueType inválido."));
    }
    ids_.append(id);
    return families.first();
}

double pdfTextHeight(QPaintDevice *device, const QString &text, const QFont &font, double width) {
    const QFontMetricsF metrics(font, device);
    if (text.isEmpty())
        return metrics.height();
    return metrics
        .boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text)
        .height();
}

namespace {

// One line of a table cell, its top measured from the cell's first line.
struct CellLine {
    QString text;
    double top = 0;
    double height = 0;
    double bottom() const { return top + height; }
};

// A cell's text wrapped at `width`: at the blanks where it can, inside a word that is wider than the cell.
std::vector<CellLine> cellLines(QPaintDevice *device, const QString &text, const QFont &font, double width) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font, device);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<CellLine> lines;
    double top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back({shown.mid(line.textStart(), line.textLength()).trimmed(), top, line.height()});
        top += line.height();
    }
    layout.endLayout();
    if (lines.empty())
        lines.push_back({QString(), 0, QFontMetricsF(font, device).height()});
    return lines;
}

double cellHeight(const std::vector<CellLine> &lines) {
    return lines.back().bottom();
}

// The heights at which a row may be cut between pages: 0, every line boundary that no line of either cell
// crosses, and the row's content height.
std::vector<double> rowCuts(const std::vector<CellLine> &label, const std::vector<CellLine> &value) {
    const double total = std::max(cellHeight(label), cellHeight(value));
    const auto crossed = [](const std::vector<CellLine> &lines, double at) {
        return std::any_of(lines.begin(), lines.end(),
                           [at](const CellLine &line) { return line.top < at && line.bottom() > at; });
    };
    std::vector<double> cuts{0};
    for (const std::vector<CellLine> *cell : {&label, &value})
        for (const CellLine &line : *cell)
            if (line.bottom() < total && !crossed(label, line.bottom()) && !crossed(value, line.bottom()))
                cuts.push_back(line.bottom());
    cuts.push_back(total);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// Paints the lines of a cell whose top lies in [start, end), the line at `start` at `top`.
void paintCellLines(QPainter &painter, const std::vector<CellLine> &lines, double left, double top,
                    double width, double start, double end) {
    for (const CellLine &line : lines)
        if (line.top >= start && line.top < end)
            painter.drawText(QRectF(left, top + line.top - start, width, line.height),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.text);
}

} // namespace

void PdfBodyBuilder::tableRow(const PdfTableStyle &style, const QString &label, const QString &value,
                              double spaceBelow) {
    const double labelInner = style.labelWidth - 2 * style.padding;
    const double valueInner = style.width - style.labelWidth - 2 * style.padding;
    const auto labelLines =
        std::make_shared<const std::vector<CellLine>>(cellLines(device_, label, style.labelFont, labelInner));
    const auto valueLines =
        std::make_shared<const std::vector<CellLine>>(cellLines(device_, value, style.valueFont, valueInner));
    const double total = std::max(cellHeight(*labelLines), cellHeight(*valueLines));
    // A row that fits on a page is one block and moves whole; a taller one becomes one block per band of
    // lines: it starts where it stands and goes on over the next pages, its frame closed at each page edge.
    std::vector<double> cuts{0, total};
    if (pageBodyBottom_ > pageBodyTop_ && total + 2 * style.padding > pageBodyBottom_ - pageBodyTop_)
        cuts = rowCuts(*labelLines, *valueLines);
    std::vector<double> heights;
    for (std::size_t band = 0; band + 1 < cuts.size(); ++band)
        heights.push_back(cuts[band + 1] - cuts[band] + (band == 0 ? style.padding : 0) +
                          (band + 2 == cuts.size() ? style.padding : 0));
    const double top = pageBodyTop_;
    const double bottom = pageBodyBottom_;
    for (std::size_t band = 0; band < heights.size(); ++band) {
        const bool first = band == 0;
        const bool last = band + 1 == heights.size();
        const double height = heights[band];
        const double next = last ? 0 : heights[band + 1];
        const double start = cuts[band];
        const double end = cuts[band + 1];
        blocks_.push_back({height, last ? spaceBelow : 0, false, [=](QPainter &painter, double y) {
                               // As in the pagination: the next band goes over when it does not fit.
                               const bool opensPage = first || y <= top + 0.01;
                               const bool closesPage = last || y + height + next > bottom;
                               const double right = style.left + style.width;
                               const double divider = style.left + style.labelWidth;
                               painter.setPen(style.rule);
                               painter.setBrush(Qt::NoBrush);
                               for (const double x : {style.left, divider, right})
                                   painter.drawLine(QPointF(x, y), QPointF(x, y + height));
                               if (opensPage)
                                   painter.drawLine(QPointF(style.left, y), QPointF(right, y));
                               if (closesPage)
                                   painter.drawLine(QPointF(style.left, y + height),
                                                    QPointF(right, y + height));
                               const double textTop = y + (first ? style.padding : 0);
                               painter.setPen(style.textColour);
                               painter.setFont(style.labelFont);
                               paintCellLines(painter, *labelLines, style.left + style.padding, textTop,
                                              labelInner, start, end);
                               painter.setFont(style.valueFont);
                               paintCellLines(painter, *valueLines, divider + style.padding, textTop,
                                              valueInner, start, end);
                           }});
    }
}

QByteArray renderPdf(const PdfInformation &information,
                     const std::function<PdfDocumentLayout(QPaintDevice *)> &describe) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setTitle(information.title);
        writer.setCreator(information.creator);

        const PdfDocumentLayout layout = describe(&writer);
        const PdfPageFrame &frame = layout.frame;
        const std::vector<PdfBlock> &blocks = layout.blocks;
        int pageCount = 1;
        const std::vector<Placement> placements = paginate(frame, blocks, &pageCount);
        const QRectF header(frame.margins.left(), frame.margins.top(), frame.contentWidth(),
                            frame.headerHeight);
        const QRectF footer(frame.margins.left(), pdfPageHeight - frame.margins.bottom() - frame.footerHeight,
                            frame.contentWidth(), frame.footerHeight);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int page = 0; page < pageCount; ++page) {
            if (page > 0)
                writer.newPage();
            painter.save();
            frame.paintHeader(painter, header);
            painter.restore();
            painter.save();
            frame.paintFooter(painter, footer, page + 1, pageCount);
            painter.restore();
            for (std::size_t i = 0; i < blocks.size(); ++i)
                if (placements[i].page == page && blocks[i].paint) {
                    painter.save();
                    blocks[i].paint(painter, placements[i].y);
                    painter.restore();
                }
        }
        painter.end();
    }
    return withPdfInformation(bytes, information.title, information.author, information.subject);
}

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

QString writeReportFile(const QString &folder, const QString &fileName, const QByteArray &bytes) {
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Não foi possível criar a pasta."),
                              QDir::toNativeSeparators(folder));
    const QString path = QDir(folder).filePath(fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit())
        throw FileSystemError(QStringLiteral("Não foi possível gravar o arquivo: ") + file.errorString(),
                              QDir::toNativeSeparators(path));
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

void openReportFile(platform::LinkOpener &opener, const QString &file) {
    const QFileInfo info(QDir::fromNativeSeparators(file));
    if (!info.isAbsolute() || !info.isFile())
        throw platform::ProcessStartError(QStringLiteral("Arquivo do relatório não encontrado."));
    if (!opener.openWithProtocolHandler(QUrl::fromLocalFile(info.absoluteFilePath())))
        throw platform::ProcessStartError(QStringLiteral("Não foi possível abrir o relatório."));
}

} // namespace vyn
